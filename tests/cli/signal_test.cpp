// A run stopped by a signal, and the progress line on a narrow terminal,
// on an archive with one small and one 256 MiB entry made here (stored, so
// it is quick to make and the big entry takes a while to write).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include "acewriter/acewriter.h"
#include "process.h"
#include "testarchive.h"

namespace {

namespace fs = std::filesystem;

const std::string kTool = VEKUNACE_BIN;

class BigArchive : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new std::string(testace::makeTempDir());
        acewriter::Archive a;
        acewriter::EntryOptions stored;
        stored.method = acewriter::Method::Stored;
        a.addFile("first.txt", "done before the signal", stored);
        std::vector<std::uint8_t> big(256u << 20);
        std::uint32_t x = 1;
        for (std::size_t i = 0; i < big.size(); i += 4) {
            x = x * 1664525u + 1013904223u;
            std::memcpy(&big[i], &x, 4);
        }
        a.addFile("big.bin", std::move(big), stored);
        a.write(*dir_ + "/big.ace");
    }
    static void TearDownTestSuite() {
        testace::removeTree(*dir_);
        delete dir_;
    }
    static std::string* dir_;
};
std::string* BigArchive::dir_ = nullptr;

struct SignalCase {
    int sig;
    int status;
    const char* name;
};

std::ostream& operator<<(std::ostream& os, const SignalCase& c) { return os << c.name; }

class Interrupted : public BigArchive, public ::testing::WithParamInterface<SignalCase> {};

// Signalled while the big entry is being written: the partial entry goes,
// the completed one stays, a summary line says so.
TEST_P(Interrupted, RemovesThePartialEntry) {
    const SignalCase& c = GetParam();
    const std::string dest = *dir_ + "/out-" + c.name;
    clitest::Launch l;
    l.args = {"x", "-j1", *dir_ + "/big.ace", dest + "/"};
    clitest::Running r = clitest::startProcess(kTool, l);
    // Wait for the small entry to be complete: the big one is next.
    bool seen = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!seen && std::chrono::steady_clock::now() < until) {
        seen = fs::exists(dest + "/first.txt");
        if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_TRUE(seen) << "the first entry never appeared";
    ::kill(r.pid, c.sig);
    const clitest::Outcome o = clitest::finish(r);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE(o.err.find(std::string("interrupted by ") + c.name + " after 1 entry done"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(testace::listTree(dest), std::vector<std::string>{"first.txt"});
    EXPECT_EQ(testace::readFile(dest + "/first.txt"), "done before the signal");
}

INSTANTIATE_TEST_SUITE_P(Cli, Interrupted,
                         ::testing::Values(SignalCase{SIGINT, 130, "SIGINT"},
                                           SignalCase{SIGTERM, 143, "SIGTERM"},
                                           SignalCase{SIGHUP, 129, "SIGHUP"}),
                         [](const ::testing::TestParamInfo<SignalCase>& i) {
                             return i.param.name;
                         });

// Under `script` with a terminal 40 columns wide: every drawing of the
// progress line fits in the width, so none of them wraps.
TEST_F(BigArchive, ProgressFitsANarrowTerminal) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
    const std::string typescript = *dir_ + "/typescript";
    const std::string inner = "stty cols 40 rows 24; exec " + kTool + " x -y -j1 " + *dir_ +
                              "/big.ace " + *dir_ + "/tty-out/ >/dev/null";
    clitest::Launch l;
    l.args = {"-qfec", inner, typescript};
    const clitest::Outcome o = clitest::runProcess("/usr/bin/script", l);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string t = testace::readFile(typescript);
    // Split the terminal output at carriage returns and line feeds; each
    // piece, its erase-to-end-of-line sequences removed, is what one row shows.
    int drawings = 0;
    std::size_t start = 0;
    while (start < t.size()) {
        std::size_t end = t.find_first_of("\r\n", start);
        if (end == std::string::npos) end = t.size();
        std::string piece = t.substr(start, end - start);
        for (std::size_t at; (at = piece.find("\x1b[K")) != std::string::npos;) piece.erase(at, 3);
        if (piece.find(" entries  ") != std::string::npos) {
            ++drawings;
            EXPECT_LT(piece.size(), 40u) << piece;
        }
        start = end + 1;
    }
    EXPECT_GT(drawings, 0) << t;
}

}  // namespace
