// x and t with threads give what they give without: the same files, the
// same messages in the same order, the same exit status, also when entries
// fail, need a password or meet existing files, and when the questions
// are answered on a terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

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
        EXPECT_NE(a.err.find("e21.bin: encrypted entry, a password is needed"), std::string::npos)
            << a.err;
        if (verb == "x") {
            EXPECT_NE(a.err.find("e30.bin: target file exists, not overwritten"), std::string::npos)
                << a.err;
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

// The files below `dest` and their md5 sums.
std::map<std::string, std::string> filesBelow(const std::string& dest) {
    std::map<std::string, std::string> files;
    for (const std::string& p : testace::listTree(dest))
        if (fs::is_regular_file(dest + "/" + p))
            files[p] = testace::md5Hex(testace::readFile(dest + "/" + p));
    return files;
}

std::string noise(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// Under a descriptor limit far below what the asked-for threads would hold
// open (each keeps the folders it writes into open), the run gives what one
// thread gives.
TEST(Limited, DescriptorsGiveWhatOneThreadGives) {
    const std::string dir = testace::makeTempDir();
    acewriter::Archive a;
    acewriter::EntryOptions stored;
    stored.method = acewriter::Method::Stored;
    for (int i = 0; i < 400; ++i)
        a.addFile("d" + std::to_string(i % 40) + "\\e" + std::to_string(i % 7) + "\\f" +
                      std::to_string(i) + ".bin",
                  noise(16u << 10, 300 + i), stored);
    a.write(dir + "/folders.ace");
    clitest::Outcome outcomes[2];
    std::map<std::string, std::string> files[2];
    const char* jobs[2] = {"1", "64"};
    for (int k = 0; k < 2; ++k) {
        const std::string dest = dir + "/out" + jobs[k];
        clitest::Launch l;
        l.args = {"-c",
                  "ulimit -n 64 && exec \"$0\" x -j" + std::string(jobs[k]) + " \"$1\" \"$2\"",
                  kTool, dir + "/folders.ace", dest + "/"};
        outcomes[k] = clitest::runProcess("/bin/sh", l);
        files[k] = filesBelow(dest);
    }
    EXPECT_EQ(outcomes[0].status, 0) << outcomes[0].err;
    EXPECT_EQ(outcomes[1].status, 0) << outcomes[1].err;
    EXPECT_EQ(files[0].size(), 400u);
    EXPECT_EQ(files[1], files[0]);
    testace::removeTree(dir);
}

// A wrong password typed, then the right one, while other threads go on
// with later entries: every encrypted entry decoded meanwhile with the
// wrong one is tried again with the right one, so the run ends as it does
// on one thread. The first entry is large, so that the wrong password is in
// use for a while; every third later entry is encrypted.
TEST(Retyped, PasswordGivesWhatOneThreadGives) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
    const std::string dir = testace::makeTempDir();
    acewriter::Archive a;
    acewriter::EntryOptions o;
    o.method = acewriter::Method::Stored;
    o.password = "pw";
    a.addFile("big.bin", noise(16u << 20, 1), o);
    for (int i = 0; i < 60; ++i) {
        acewriter::EntryOptions each = o;
        if (i % 3 != 0) each.password.clear();
        a.addFile("d\\e" + std::to_string(i) + ".bin", noise(256u << 10, 100 + i), each);
    }
    a.write(dir + "/retyped.ace");
    std::map<std::string, std::string> files[2];
    std::string out[2];
    const char* jobs[2] = {"1", "8"};
    for (int k = 0; k < 2; ++k) {
        const std::string dest = dir + "/out" + jobs[k];
        clitest::Launch l;
        l.args = {
            "-qec",
            kTool + " x -j" + jobs[k] + " " + dir + "/retyped.ace " + dest + "/; echo status=$?",
            "/dev/null"};
        l.stdinText = "wrong\npw\n";
        l.stdinPipe = true;
        out[k] = clitest::runProcess("/usr/bin/script", l).out;
        files[k] = filesBelow(dest);
    }
    EXPECT_NE(out[0].find("status=0"), std::string::npos) << out[0];
    EXPECT_NE(out[1].find("status=0"), std::string::npos) << out[1];
    EXPECT_EQ(out[1].find("CRC error"), std::string::npos) << out[1];
    EXPECT_EQ(files[0].size(), 61u);
    EXPECT_EQ(files[1], files[0]);
    testace::removeTree(dir);
}

// A few long entries more than jobs (five at -j4): once the walk is over
// each gets a worker, and the workers pass the turns to decode on between
// them, several times an entry. t, x and c give what one thread gives, the
// failing entry's message in its place.
TEST(Turns, MoreLongEntriesThanJobs) {
    const std::string dir = testace::makeTempDir();
    acewriter::Archive a;
    acewriter::EntryOptions stored;
    stored.method = acewriter::Method::Stored;
    for (int i = 0; i < 5; ++i) {
        acewriter::EntryOptions o = stored;
        if (i == 3) o.fault = acewriter::Fault::DataCrc;
        a.addFile("long" + std::to_string(i) + ".bin", noise(9u << 20, 50 + i), o);
    }
    a.write(dir + "/long.ace");
    for (const std::string verb : {"t", "x", "c"}) {
        clitest::Outcome outcomes[2];
        std::map<std::string, std::string> files[2];
        const char* jobs[2] = {"1", "4"};
        for (int k = 0; k < 2; ++k) {
            const std::string dest = dir + "/" + verb + jobs[k];
            clitest::Launch l;
            l.args = {verb, "-v", "-j" + std::string(jobs[k]), dir + "/long.ace"};
            if (verb == "x") l.args.push_back(dest + "/");
            if (verb == "c") l.args.push_back(dest + ".tar");
            outcomes[k] = clitest::runProcess(kTool, l);
            for (std::string* s : {&outcomes[k].out, &outcomes[k].err})
                for (std::size_t at; (at = s->find(dest)) != std::string::npos;)
                    s->replace(at, dest.size(), "DEST");
            if (fs::exists(dest)) files[k] = filesBelow(dest);
            if (fs::exists(dest + ".tar"))
                files[k]["tar"] = testace::md5Hex(testace::readFile(dest + ".tar"));
        }
        EXPECT_EQ(outcomes[0].status, 1) << verb << outcomes[0].err;
        EXPECT_EQ(outcomes[1].status, outcomes[0].status) << verb << outcomes[1].err;
        EXPECT_EQ(outcomes[1].out, outcomes[0].out) << verb;
        EXPECT_EQ(outcomes[1].err, outcomes[0].err) << verb;
        EXPECT_NE(outcomes[0].err.find("long3.bin: CRC error"), std::string::npos)
            << verb << outcomes[0].err;
        EXPECT_EQ(files[1], files[0]) << verb;
        EXPECT_EQ(files[0].size(), verb == "x" ? 4u : 0u) << verb;
    }
    testace::removeTree(dir);
}

// Interrupted while a large first entry is being written and the later
// small ones are done: the summary counts every entry left on disk.
TEST(Interrupted, SummaryCountsWhatThreadsWrote) {
    const std::string dir = testace::makeTempDir();
    acewriter::Archive a;
    acewriter::EntryOptions stored;
    stored.method = acewriter::Method::Stored;
    a.addFile("big.bin", noise(192u << 20, 7), stored);
    constexpr int kSmall = 40;
    for (int i = 0; i < kSmall; ++i)
        a.addFile("s" + std::to_string(i) + ".bin", noise(64u << 10, 200 + i), stored);
    a.write(dir + "/bigfirst.ace");
    const std::string dest = dir + "/out";
    clitest::Launch l;
    l.args = {"x", "-j4", dir + "/bigfirst.ace", dest + "/"};
    clitest::Running r = clitest::startProcess(kTool, l);
    // Every small entry written (a file appears only complete) while the
    // big one is still going: workers finish the small ones in any order.
    auto smallDone = [&] {
        for (int i = 0; i < kSmall; ++i)
            if (!fs::exists(dest + "/s" + std::to_string(i) + ".bin")) return false;
        return true;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!smallDone() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    ASSERT_TRUE(smallDone());
    ::kill(r.pid, SIGINT);
    const clitest::Outcome o = clitest::finish(r);
    EXPECT_EQ(o.status, 130) << o.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(o.err, m, std::regex("after ([0-9]+) entr(y|ies) done")))
        << o.err;
    const std::size_t onDisk = filesBelow(dest).size();
    EXPECT_GE(onDisk, static_cast<std::size_t>(kSmall));
    EXPECT_EQ(std::stoul(m[1].str()), onDisk) << o.err;
    testace::removeTree(dir);
}

}  // namespace

namespace {

// c with threads writes the output one thread writes, byte for byte: files
// small and beyond what a spool holds in memory, folders, a refused name,
// an encrypted entry (with --decrypt); and a failed entry fails the output
// alike.
TEST(ConvertThreads, WriteWhatOneThreadWrites) {
    const std::string dir = testace::makeTempDir();
    acewriter::Archive a;
    acewriter::EntryOptions stored, raw, enc;
    stored.method = acewriter::Method::Stored;
    raw = stored;
    raw.rawName = true;
    enc = stored;
    enc.password = "pw";
    a.addDirectory("top", stored);
    for (int i = 0; i < 200; ++i)
        a.addFile("top\\d" + std::to_string(i % 9) + "\\f" + std::to_string(i) + ".bin",
                  noise(static_cast<std::size_t>(100 + 977 * i), 400 + i), stored);
    a.addFile("big.bin", noise(12u << 20, 9), stored);
    a.addFile("..\\up.txt", "up", raw);
    a.addFile("secret.bin", noise(300000, 11), enc);
    a.write(dir + "/mixed.ace");
    acewriter::Archive b;
    acewriter::EntryOptions bad = stored;
    bad.fault = acewriter::Fault::DataCrc;
    for (int i = 0; i < 80; ++i)
        b.addFile("f" + std::to_string(i) + ".bin", noise(64u << 10, 700 + i),
                  i == 50 ? bad : stored);
    b.write(dir + "/bad.ace");

    struct Case {
        std::string archive;
        int status;
    };
    for (const Case& c : {Case{"mixed", 1}, Case{"bad", 1}}) {
        std::string outputs[2];
        clitest::Outcome outcomes[2];
        const char* jobs[2] = {"1", "4"};
        for (int k = 0; k < 2; ++k) {
            const std::string output = dir + "/" + c.archive + jobs[k] + ".tar";
            clitest::Launch l;
            l.args = {"c",    "-j" + std::string(jobs[k]),    "--decrypt",
                      "-ppw", dir + "/" + c.archive + ".ace", output};
            outcomes[k] = clitest::runProcess(kTool, l);
            for (std::size_t at; (at = outcomes[k].err.find(output)) != std::string::npos;)
                outcomes[k].err.replace(at, output.size(), "OUTPUT");
            outputs[k] = fs::exists(output) ? testace::md5Hex(testace::readFile(output)) : "";
        }
        EXPECT_EQ(outcomes[0].status, c.status) << c.archive << outcomes[0].err;
        EXPECT_EQ(outcomes[1].status, outcomes[0].status) << c.archive << outcomes[1].err;
        EXPECT_EQ(outcomes[1].err, outcomes[0].err) << c.archive;
        EXPECT_EQ(outputs[1], outputs[0]) << c.archive;
        EXPECT_EQ(outputs[0].empty(), c.archive == "bad") << c.archive;
    }
    // zstd frames compressed side by side hold the stream one thread writes.
    if (std::system("command -v zstd >/dev/null 2>&1") == 0) {
        clitest::Launch l;
        l.args = {"c", "-q", "-j4", "--decrypt", "-ppw", dir + "/mixed.ace", dir + "/m.tar.zst"};
        ASSERT_EQ(clitest::runProcess(kTool, l).status, 1);
        ASSERT_EQ(
            std::system(("zstd -q -d '" + dir + "/m.tar.zst' -o '" + dir + "/m.tar'").c_str()), 0);
        EXPECT_EQ(testace::md5Hex(testace::readFile(dir + "/m.tar")),
                  testace::md5Hex(testace::readFile(dir + "/mixed1.tar")));
    }
    testace::removeTree(dir);
}

}  // namespace
