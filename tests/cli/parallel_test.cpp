// x and t with threads give what they give without: the same files, the
// same messages in the same order, the same exit status, also when entries
// fail, need a password or meet existing files, and when the questions
// are answered on a terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "acewriter/acewriter.h"
#include "md5.h"
#include "process.h"
#include "testarchive.h"

namespace {

namespace fs = std::filesystem;

const std::string kTool = VEKUNACE_BIN;

// 96 entries of 64 KiB (large enough an archive for threads to be used),
// in three folders; entry 10 fails its CRC, entries 20 and 21 are
// encrypted with "pw".
class Threads : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new std::string(testace::makeTempDir());
        acewriter::Archive a;
        acewriter::EntryOptions stored;
        stored.method = acewriter::Method::Stored;
        std::uint32_t v = 3;
        for (int i = 0; i < 96; ++i) {
            std::string bytes(64 << 10, '\0');
            for (char& c : bytes) {
                v = v * 1664525u + 1013904223u;
                c = static_cast<char>(v >> 24);
            }
            acewriter::EntryOptions o = stored;
            if (i == 10) o.fault = acewriter::Fault::DataCrc;
            if (i == 20 || i == 21) o.password = "pw";
            a.addFile("f" + std::to_string(i % 3) + "\\e" + std::to_string(i) + ".bin", bytes, o);
        }
        a.write(*dir_ + "/many.ace");
    }
    static void TearDownTestSuite() {
        testace::removeTree(*dir_);
        delete dir_;
    }

    // Runs the command with `jobs` into a fresh folder that already holds
    // f0/e30.bin; returns the outcome with the folder's name made neutral,
    // and the files it ends with.
    static clitest::Outcome run(const std::string& verb, const std::string& jobs,
                                std::map<std::string, std::string>& files) {
        const std::string dest = *dir_ + "/out" + verb + jobs;
        testace::removeTree(dest);
        fs::create_directories(dest + "/f0");
        testace::writeFile(dest + "/f0/e30.bin", "old");
        clitest::Launch l;
        l.args = {verb, "-v", "-j" + jobs, *dir_ + "/many.ace"};
        if (verb == "x") l.args.push_back(dest + "/");
        clitest::Outcome o = clitest::runProcess(kTool, l);
        for (std::string* s : {&o.out, &o.err})
            for (std::size_t at; (at = s->find(dest)) != std::string::npos;)
                s->replace(at, dest.size(), "DEST");
        for (const std::string& p : testace::listTree(dest))
            if (fs::is_regular_file(dest + "/" + p))
                files[p] = testace::md5Hex(testace::readFile(dest + "/" + p));
        return o;
    }
    static std::string* dir_;
};
std::string* Threads::dir_ = nullptr;

TEST_F(Threads, GiveWhatOneThreadGives) {
    for (const std::string verb : {"x", "t"}) {
        std::map<std::string, std::string> one, four;
        const clitest::Outcome a = run(verb, "1", one);
        const clitest::Outcome b = run(verb, "4", four);
        EXPECT_EQ(a.status, 3) << verb << a.err;  // a password was needed: the most serious
        EXPECT_EQ(b.status, a.status) << verb;
        EXPECT_EQ(b.out, a.out) << verb;
        EXPECT_EQ(b.err, a.err) << verb;
        EXPECT_EQ(four, one) << verb;
        EXPECT_NE(a.err.find("e10.bin: CRC error"), std::string::npos) << a.err;
        EXPECT_NE(a.err.find("e21.bin: encrypted"), std::string::npos) << a.err;
        if (verb == "x") {
            EXPECT_NE(a.err.find("e30.bin: file exists"), std::string::npos) << a.err;
            EXPECT_EQ(one.size(), 96u - 3u);  // e10, e20, e21 missing; e30 the old one
        }
    }
}

// On a terminal with threads: the password is asked for once and used for
// both encrypted entries, "A" at the first existing file replaces it and
// every later one without asking again.
TEST_F(Threads, QuestionsOnTheMainThread) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
    const std::string dest = *dir_ + "/asked";
    testace::removeTree(dest);
    fs::create_directories(dest + "/f0");
    fs::create_directories(dest + "/f1");
    testace::writeFile(dest + "/f0/e30.bin", "old");
    testace::writeFile(dest + "/f1/e31.bin", "old");
    clitest::Launch l;
    l.args = {"-qec", kTool + " x -j4 " + *dir_ + "/many.ace " + dest + "/; echo status=$?",
              "/dev/null"};
    l.stdinText = "pw\nA\n";
    l.stdinPipe = true;
    const clitest::Outcome o = clitest::runProcess("/usr/bin/script", l);
    EXPECT_NE(o.out.find("status=1"), std::string::npos) << o.out;  // e10 still fails
    std::size_t prompts = 0, questions = 0;
    for (std::size_t at = 0; (at = o.out.find("Password for", at)) != std::string::npos; ++at)
        ++prompts;
    for (std::size_t at = 0; (at = o.out.find("exists. Overwrite?", at)) != std::string::npos; ++at)
        ++questions;
    EXPECT_EQ(prompts, 1u) << o.out;
    EXPECT_EQ(questions, 1u) << o.out;
    EXPECT_EQ(fs::file_size(dest + "/f0/e30.bin"), 64u << 10);
    EXPECT_EQ(fs::file_size(dest + "/f1/e31.bin"), 64u << 10);
    EXPECT_EQ(fs::file_size(dest + "/f2/e20.bin"), 64u << 10);
    EXPECT_EQ(fs::file_size(dest + "/f0/e21.bin"), 64u << 10);
}

}  // namespace
