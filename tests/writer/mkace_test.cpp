// mkace driven as a user would: exit codes, refused paths, the password
// from the environment, volumes; archives read back through the reader.
#include "support.h"
#include "unace.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace writertest;
namespace fs = std::filesystem;

namespace {

// Builds the same small tree under work/ for each test, starts the mkace binary there through the
// shell, and judges it from outside: by exit status, by captured output and by what extractAll()
// reads back. The expected names, counts and contents below therefore rest on the three files that
// SetUp() writes. Most archives go to ../, beside work/ and not in it, so that work/ can still be
// compared as a whole with the extracted tree.
class Mkace : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        fs::create_directories(path("work/docs/sub"));
        write("work/docs/a.txt", text(30000, 1));
        write("work/docs/sub/b.txt", text(500, 2));
        write("work/top.bin", noise(3000, 3));
    }
    void write(const std::string& rel, const Bytes& b) {
        std::ofstream f(path(rel), std::ios::binary);
        f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    // Runs mkace in work/ with `args` (shell words); returns the exit status.
    int run(const std::string& args, const std::string& env = {}) {
        // args stays unquoted so that the shell splits it and honours quotes inside it. env stands
        // right before the program, so an assignment such as MKACE_PASSWORD=hush holds for that
        // one run. The two capture files lie outside work/ and are overwritten by each run.
        const std::string cmd = "cd '" + path("work") + "' && " + env + " '" MKACE_BIN "' " + args +
                                " >'" + path("stdout") + "' 2>'" + path("stderr") + "'";
        const int status = std::system(cmd.c_str());
        // std::system() returns a wait status, not an exit code. Where there is no normal exit the
        // result is -1, which no expected status of 0 matches.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

struct CliCase {
    const char* args;
    bool ok;
};

TEST_F(Mkace, ExitStatus) {
    // Each case has an archive name of its own, so no result depends on an earlier one.
    // docs/../top.bin is refused although it ends up inside work/. For the dictionary, 32K and 4M
    // are accepted while the next powers of two, 16K and 8M, are not; 48K lies in the range but is
    // no power of two.
    const CliCase cases[] = {
        {"../a.ace docs", true},
        {"../b.ace ./docs top.bin", true},
        {"../c.ace /etc/hostname", false},
        {"../d.ace ../work/docs", false},
        {"../e.ace docs/../top.bin", false},
        {"../f.ace missing.txt", false},
        {"--method zip ../g.ace docs", false},
        {"--level 9 ../h.ace docs", false},
        {"--method stored --submode exe ../i.ace docs", false},
        {"--volume-size x ../j.ace docs", false},
        {"--volume-size 60 ../m.ace docs", false},
        {"../k.ace", false},
        {"--bogus ../l.ace docs", false},
        {"--dictionary 32K ../n.ace docs", true},
        {"--dictionary 4M ../o.ace docs", true},
        {"--dictionary 16K ../q.ace docs", false},
        {"--dictionary 8M ../r.ace docs", false},
        {"--dictionary 48K ../s.ace docs", false},
        {"--dictionary big ../t.ace docs", false},
    };
    for (const auto& c : cases) {
        const int status = run(c.args);
        EXPECT_EQ(status == 0, c.ok) << c.args << " -> " << status;
        if (!c.ok) {
            // The run truncates the capture file first, so a size above 0 means that this very
            // case printed something.
            EXPECT_GT(fs::file_size(path("stderr")), 0u) << c.args << ": no message";
        }
    }
}

TEST_F(Mkace, StoresNamesRelativeToTheWorkingDirectory) {
    ASSERT_EQ(run("--comment 'made by mkace' ../a.ace ./docs top.bin"), 0);
    const ReadBack r = extractAll(path("a.ace"), path("out"));
    EXPECT_EQ(r.firstError, 0);
    EXPECT_EQ(r.comment, "made by mkace");
    // ./docs loses its leading ./, and a directory comes before what it holds.
    EXPECT_EQ(r.names, (std::vector<std::string>{"docs", "docs/a.txt", "docs/sub", "docs/sub/b.txt",
                                                 "top.bin"}));
    EXPECT_EQ(r.tree, readTree(path("work")));
}

TEST_F(Mkace, PasswordFromTheEnvironment) {
    ASSERT_EQ(run("--method blocked --solid ../p.ace docs", "MKACE_PASSWORD=hush"), 0);
    const ReadBack none = extractAll(path("p.ace"), path("none"));
    EXPECT_EQ(none.firstError, ACE_ERR_PASSWORD_NEEDED);
    const ReadBack r = extractAll(path("p.ace"), path("out"), "hush");
    EXPECT_EQ(r.firstError, 0);
    // Only docs was named, so top.bin must not be among the files.
    EXPECT_EQ(r.tree.files.size(), 2u);
    EXPECT_EQ(r.tree.files.at("docs/a.txt"), text(30000, 1));
}

TEST_F(Mkace, LeavesTheArchiveItWritesOut) {
    // The archive lies in the folder being packed, so the walk can meet the very file it is
    // writing.
    ASSERT_EQ(run("self.ace ."), 0);
    ASSERT_EQ(run("self.ace ."), 0);  // the old self.ace is in the folder now
    const ReadBack r = extractAll(path("work/self.ace"), path("out"));
    EXPECT_EQ(r.firstError, 0);
    EXPECT_EQ(r.tree.files.count("self.ace"), 0u);
    EXPECT_EQ(r.tree.files.size(), 3u);
}

// PARAMS of the first file header: the block after the main header, body
// offset 25.
unsigned firstEntryParams(const std::string& archive) {
    std::ifstream f(archive, std::ios::binary);
    const Bytes b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Bytes 2 and 3 hold the main header's size, low byte first, without the 4 bytes up to there.
    // A size of 50 puts the file header at 54, and its body offset 25 at 54 + 4 + 25 = 83.
    const std::size_t file = 4u + (b.at(2) | (b.at(3) << 8));
    return b.at(file + 29) | (b.at(file + 30) << 8);
}

TEST_F(Mkace, DictionarySizeGoesIntoEveryEntry) {
    const struct {
        const char* option;
        unsigned code;  // 2^(10 + code) bytes
    } cases[] = {
        {"", 10}, {"--dictionary 32K", 5}, {"--dictionary 256k", 8}, {"--dictionary 4M", 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        ASSERT_EQ(run(std::string(c.option) + " --method blocked ../dict.ace docs/a.txt"), 0);
        // Only the low four bits hold the code: 32K is 2^15, so 15 - 10 = 5. Without the option it
        // is 10, which is 1 MiB.
        EXPECT_EQ(firstEntryParams(path("dict.ace")) & 15u, c.code);
        const ReadBack r = extractAll(path("dict.ace"), path("out"));
        EXPECT_EQ(r.firstError, 0);
        EXPECT_EQ(r.tree.files.at("docs/a.txt"), text(30000, 1));
        // Otherwise a docs/a.txt left from this round could satisfy the next one.
        fs::remove_all(path("out"));
    }
}

TEST_F(Mkace, SplitsIntoVolumes) {
    // Stored data keeps its size: 30000 + 500 + 3000 = 33500 bytes. Three volumes of 10240 hold
    // 30720 at most, so a fourth, v.c02, is needed even before headers are counted.
    ASSERT_EQ(run("--method stored --volume-size 10k ../v.ace docs top.bin"), 0);
    EXPECT_TRUE(fs::exists(path("v.c00")));
    EXPECT_TRUE(fs::exists(path("v.c01")));
    EXPECT_TRUE(fs::exists(path("v.c02")));
    EXPECT_LE(fs::file_size(path("v.ace")), 10240u);
    const ReadBack r = extractAll(path("v.ace"), path("out"));
    EXPECT_EQ(r.firstError, 0);
    EXPECT_EQ(r.tree, readTree(path("work")));
}

// -v names the method of every entry and the bytes each sub-mode coded:
// the stored fallback for noise, EXE for code, LZ77 for text.
TEST_F(Mkace, VerboseNamesTheSubmodes) {
    Bytes prog = code(200000);
    write("work/prog.exe", prog);
    ASSERT_EQ(run("-v --method blocked --level fast ../m.ace docs/a.txt top.bin prog.exe"), 0);
    std::ifstream f(path("stdout"));
    const std::string out((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The packed size of a coded entry is left open because it depends on the coder; only the
    // stored entry has a known one, equal to its plain size.
    EXPECT_NE(out.find("docs\\a.txt: 30000 -> "), std::string::npos) << out;
    EXPECT_NE(out.find(" blocked: lz77 30000\n"), std::string::npos) << out;
    EXPECT_NE(out.find("top.bin: 3000 -> 3000 stored\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" blocked: exe 200000\n"), std::string::npos) << out;
    EXPECT_NE(out.find("m.ace: 3 entries"), std::string::npos) << out;
    const ReadBack r = extractAll(path("m.ace"), path("out"));
    EXPECT_EQ(r.firstError, 0);
    EXPECT_TRUE(r.tree.files.at("prog.exe") == prog);
}

}  // namespace
