// A run stopped by a signal, and the progress line on a narrow terminal,
// on an archive with one small and one 256 MiB entry made here (stored, so
// it is quick to make and the big entry takes a while to write).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <regex>
#include <thread>

#include <sys/stat.h>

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

// e -y over existing files, killed with SIGKILL at random points of the run
// (no handler runs, nothing is cleaned up): each file is the old one or the
// complete new one, in its old mode 0600, and nothing else is in the
// folder, with one exception no system call can close: a file that
// replaces another is linked under a hidden name and then renamed over the
// old one, and a kill between those two calls leaves that hidden, complete
// copy beside the intact old file. The points are drawn from a seeded
// generator over the length of an uninterrupted run (narrowed when runs
// end before the kill, widened when nothing was replaced yet), so most
// kills land while entries are written.
TEST(KilledFlatExtraction, LeavesOldOrNewFilesOnly) {
    const std::string dir = testace::makeTempDir();
    acewriter::Archive a;
    acewriter::EntryOptions stored;
    stored.method = acewriter::Method::Stored;
    std::vector<std::string> names, contents;
    std::uint32_t x = 7;
    for (int i = 0; i < 4; ++i) {
        std::string bytes(6u << 20, '\0');
        for (char& ch : bytes) {
            x = x * 1664525u + 1013904223u;
            ch = static_cast<char>(x >> 24);
        }
        names.push_back("f" + std::to_string(i) + ".bin");
        contents.push_back(bytes);
        a.addFile("sub" + std::to_string(i) + "\\" + names.back(), std::move(bytes), stored);
    }
    a.write(dir + "/flat.ace");
    const std::string dest = dir + "/dest";
    auto reset = [&] {
        testace::removeTree(dest);
        fs::create_directories(dest);
        for (std::size_t i = 0; i < names.size(); ++i) {
            testace::writeFile(dest + "/" + names[i], "old " + names[i]);
            ::chmod((dest + "/" + names[i]).c_str(), 0600);
        }
    };
    clitest::Launch l;
    l.args = {"e", "-y", "-q", dir + "/flat.ace", dest + "/"};
    // One whole run: every file replaced, in its old mode.
    reset();
    const auto start = std::chrono::steady_clock::now();
    const clitest::Outcome whole = clitest::runProcess(kTool, l);
    const auto length = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(testace::listTree(dest), names);
    for (std::size_t i = 0; i < names.size(); ++i) {
        struct stat st {};
        ASSERT_EQ(::stat((dest + "/" + names[i]).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << names[i];
        EXPECT_TRUE(testace::readFile(dest + "/" + names[i]) == contents[i]) << names[i];
    }

    std::mt19937 random(20261230);
    long long span = std::max<long long>(
        std::chrono::duration_cast<std::chrono::microseconds>(length).count(), 1000);
    int kills = 0, replaced = 0, betweenLinkAndRename = 0;
    const std::regex hidden("\\.unace-[0-9a-f]{16}\\.tmp");
    for (int attempt = 0; attempt < 1200 && kills < 60; ++attempt) {
        reset();
        clitest::Running r = clitest::startProcess(kTool, l);
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<long long>(0, span)(random)));
        ::kill(r.pid, SIGKILL);
        const clitest::Outcome o = clitest::finish(r);
        if (o.status == 128 + SIGKILL) {
            ++kills;
        } else {
            EXPECT_EQ(o.status, 0) << o.err;
            span = std::max<long long>(span * 3 / 4, 1000);
        }
        std::vector<std::string> old;  // the files still old
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string path = dest + "/" + names[i];
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
            EXPECT_EQ(st.st_mode & 07777, 0600u) << path;
            const std::string now = testace::readFile(path);
            if (now == contents[i]) {
                ++replaced;
            } else {
                EXPECT_EQ(now, "old " + names[i]) << "a partial file after attempt " << attempt;
                old.push_back(names[i]);
            }
        }
        // A kill before any file was replaced: the points spread further.
        if (o.status == 128 + SIGKILL && old.size() == names.size()) span = span * 9 / 8;
        for (const std::string& p : testace::listTree(dest)) {
            if (std::find(names.begin(), names.end(), p) != names.end()) continue;
            // The one window: a complete copy of an entry whose old file is
            // still in place, under the hidden name.
            EXPECT_TRUE(std::regex_match(p, hidden)) << p << " after attempt " << attempt;
            const std::string copy = testace::readFile(dest + "/" + p);
            const auto at = std::find(contents.begin(), contents.end(), copy);
            ASSERT_NE(at, contents.end()) << "a partial " << p << " after attempt " << attempt;
            EXPECT_NE(std::find(old.begin(), old.end(), names[at - contents.begin()]), old.end())
                << p << " beside its replaced file";
            ++betweenLinkAndRename;
        }
    }
    EXPECT_GE(kills, 50);
    // The kills fell at different points: some files had been replaced.
    EXPECT_GT(replaced, 0);
    std::cout << kills << " kills, " << replaced << " files found replaced, "
              << betweenLinkAndRename << " kills between link and rename\n";
    testace::removeTree(dir);
}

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

// With threads, each byte counts once in the progress line: no drawing
// shows more bytes done than the archive holds (c's spool and the data
// callback see the same bytes).
TEST_F(BigArchive, ProgressCountsEachByteOnce) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
    const std::regex sizes("([0-9.]+) (B|KiB|MiB|GiB)/([0-9.]+) (B|KiB|MiB|GiB)");
    const auto value = [](const std::string& number, const std::string& unit) {
        const double scale = unit == "GiB"   ? 1 << 30
                             : unit == "MiB" ? 1 << 20
                             : unit == "KiB" ? 1 << 10
                                             : 1;
        return std::stod(number) * scale;
    };
    for (const std::string command : {"x -y -j2 BIG OUT/", "c -j2 BIG OUT.tar"}) {
        std::string inner = "stty cols 120 rows 24; exec " + kTool + " " + command + " >/dev/null";
        inner.replace(inner.find("BIG"), 3, *dir_ + "/big.ace");
        if (inner.find("OUT") != std::string::npos)
            inner.replace(inner.find("OUT"), 3, *dir_ + "/c");
        const std::string typescript = *dir_ + "/typescript-once";
        clitest::Launch l;
        l.args = {"-qfec", inner, typescript};
        const clitest::Outcome o = clitest::runProcess("/usr/bin/script", l);
        ASSERT_EQ(o.status, 0) << command << o.err;
        const std::string t = testace::readFile(typescript);
        int drawings = 0;
        for (std::sregex_iterator it(t.begin(), t.end(), sizes), end; it != end; ++it) {
            const std::smatch& m = *it;
            ++drawings;
            EXPECT_LE(value(m[1], m[2]), value(m[3], m[4])) << command << ": " << m[0];
        }
        EXPECT_GT(drawings, 0) << command << t;
    }
    std::remove((*dir_ + "/c.tar").c_str());
    testace::removeTree(*dir_ + "/c");
}

}  // namespace
