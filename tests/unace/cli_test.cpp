// vekunace through the real binary: exit status and the overwrite choices,
// with no terminal attached (standard input from /dev/null).
#include <gtest/gtest.h>

#include "Fixtures.h"

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

#include "acewriter/acewriter.h"
#include "testarchive.h"

using namespace testace;

namespace {

int run(const std::string& args) {
    const std::string cmd = std::string(VEKUNACE_BIN) + " " + args + " </dev/null >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = makeTempDir();
        writeFile(dir_ + "/a.ace", buildArchive({{"f.txt", "new"}, {"g.txt", "more"}}));
    }
    void TearDown() override { removeTree(dir_); }
    std::string dir_;
};

TEST_F(Cli, OverwriteChoices) {
    struct Case {
        const char* flags;
        int exitCode;
        const char* content;
    };
    // Without -y or -n and with no terminal nothing is overwritten, and that
    // is reported as a failure; -n keeps the file on purpose.
    for (const Case& c : {Case{"", 1, "old"}, Case{"-n", 0, "old"}, Case{"-y", 0, "new"}}) {
        writeFile(dir_ + "/out/f.txt", "");
        std::filesystem::create_directories(dir_ + "/out");
        writeFile(dir_ + "/out/f.txt", "old");
        std::filesystem::remove(dir_ + "/out/g.txt");
        EXPECT_EQ(run(std::string("x ") + c.flags + " " + dir_ + "/a.ace " + dir_ + "/out/"),
                  c.exitCode)
            << c.flags;
        EXPECT_EQ(readFile(dir_ + "/out/f.txt"), c.content) << c.flags;
        EXPECT_EQ(readFile(dir_ + "/out/g.txt"), "more") << c.flags;
    }
}

TEST_F(Cli, RelativePathsAndNewDestination) {
    const std::string cmd =
        "cd " + dir_ + " && " + VEKUNACE_BIN + " x a.ace sub/out/ </dev/null >/dev/null 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0);
    EXPECT_EQ(readFile(dir_ + "/sub/out/g.txt"), "more");
}

std::string output(const std::string& args) {
    const std::string cmd = std::string(VEKUNACE_BIN) + " " + args + " </dev/null 2>/dev/null";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
}

// Comments and names reach the terminal without their escape sequences.
TEST_F(Cli, ArchiveTextIsMadeHarmless) {
    acewriter::Archive a;
    a.setComment("\x1b]0;title\x07\x1b[31mred\r\nnext");
    acewriter::EntryOptions raw;
    raw.rawName = true;
    a.addFile("bell\x07\x1b[2J.txt", "x", raw);
    a.write(dir_ + "/esc.ace");
    const std::string out = output("l " + dir_ + "/esc.ace");
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_EQ(out.find('\x07'), std::string::npos);
    EXPECT_EQ(out.find('\r'), std::string::npos);
    EXPECT_NE(out.find("^[]0;title^G^[[31mred\nnext"), std::string::npos) << out;
    EXPECT_NE(out.find("bell^G^[[2J.txt"), std::string::npos) << out;
}

TEST(CliStatus, ExitCodes) {
    VEK_SKIP_WITHOUT_FIXTURES();
    const std::string f = UNACE_FIXTURES;
    struct Case {
        std::string args;
        int exitCode;
    };
    for (const Case& c : {Case{"l " + f + "/v1/ZGFX2.ace", 0}, Case{"t " + f + "/v1/zdir.ace", 0},
                          Case{"t -p 1234 " + f + "/v2/passwd2.ace", 0},
                          Case{"t " + f + "/v2/passwd2.ace", 3},  // password needed, no terminal
                          Case{"t -p nope " + f + "/v2/passwd2.ace", 1},
                          Case{"l " + f + "/v1/dirtraversal1.ace", 5},  // broken archive
                          Case{"l /nonexistent.ace", 4}, Case{"q x", 2},
                          // The destination is optional: an archive that is not there.
                          Case{"x onlyone", 4}})
        EXPECT_EQ(run(c.args), c.exitCode) << c.args;
}

}  // namespace
