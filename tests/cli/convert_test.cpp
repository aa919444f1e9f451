// vekunace c on every shared fixture, into .tar.gz and .zip: bsdtar gives
// back exactly the files of the fixture's checksum list, with the times
// and modes `vekunace x` gives them; unsafe names are refused and written
// nowhere.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include "acewriter/acewriter.h"
#include "md5.h"
#include "process.h"
#include "testarchive.h"

namespace {

namespace fs = std::filesystem;

// Runs the vekunace program as a child process and checks what its c command leaves behind, mostly
// by unpacking the result with bsdtar and comparing maps of path to checksum. filesBelow, md5List
// and folderContents build those maps, so one map comparison covers missing, extra and changed
// files together. Parameter structs supply the archives, arguments and expected exit statuses,
// while other inputs are built on the spot with acewriter. Each test works in its own temporary
// folder and removes it at the end. Tests that need bsdtar skip themselves without it; those about
// an existing output compare folder snapshots instead.
const std::string kTool = VEKUNACE_BIN;
const std::string kFixtures = UNACE_FIXTURES;

// The shell's own lookup decides: `command -v` exits with 0 only if the name is found, and its
// output is discarded to keep the test log readable.
bool haveBsdtar() { return std::system("command -v bsdtar >/dev/null 2>&1") == 0; }

// path -> "md5 mtime mode" of every regular file below root.
std::map<std::string, std::string> filesBelow(const std::string& root) {
    // Keys are relative to root, so maps taken from two different folders can be compared
    // directly.
    std::map<std::string, std::string> out;
    for (const std::string& p : testace::listTree(root)) {
        const std::string full = root + "/" + p;
        struct stat st {};
        // lstat does not follow symbolic links, so links are left out along with folders. Tests
        // that care about folders have to check them separately.
        if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // The checksum comes first and is 32 characters long, which callers rely on when they cut
        // it off with substr(0, 32). The mode is printed in decimal, so 0644 appears as 420, and
        // the time counts whole seconds.
        out[p] = testace::md5Hex(testace::readFile(full)) + " " + std::to_string(st.st_mtime) +
                 " " + std::to_string(st.st_mode & 07777);
    }
    return out;
}

// Reads lines of 32 hex digits, two separator characters and a name into name -> md5. A file that
// cannot be opened gives an empty map, and a repeated name keeps its last checksum.
std::map<std::string, std::string> md5List(const std::string& path) {
    std::map<std::string, std::string> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // 34 is 32 digits plus two separators, so shorter lines, blank ones included, cannot hold
        // an entry. In "<32 digits>  a.txt" the name starts at index 34.
        if (line.size() < 34) continue;
        std::string name = line.substr(34);
        if (!name.empty() && name[0] == '*') name.erase(0, 1);
        out[name] = line.substr(0, 32);
    }
    return out;
}

struct Fixture {
    const char* archive;
    // Becomes the suffix of the test's name, so it must be unique in the list and made of letters,
    // digits and underscores only, as GoogleTest demands.
    const char* name;
    // When true, 1234 is passed as the password to both x and c, and c also gets --decrypt.
    bool password;
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a parameter; without
// it a failure would show the struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const Fixture& c) { return os << c.name; }

class Convert : public ::testing::TestWithParam<Fixture> {};

// Extracts once with x, checks that result against the checksum list, then holds both converted
// formats against it. The checksum list knows nothing of times and modes, so extraction has to
// supply those.
TEST_P(Convert, BsdtarGivesBackTheFiles) {
    if (!haveBsdtar()) GTEST_SKIP() << "bsdtar is not installed";
    const Fixture& f = GetParam();
    const std::string archive = kFixtures + "/" + f.archive;
    const std::string dir = testace::makeTempDir();
    std::vector<std::string> pw;
    if (f.password) pw = {"-p", "1234"};
    // A separate copy, because --decrypt is meant for c only and the x command below uses pw as it
    // is.
    std::vector<std::string> cpw = pw;
    if (f.password) cpw.push_back("--decrypt");

    // What extraction gives: the reference for names, contents, times, modes.
    clitest::Launch x;
    x.args = {"x", "-q"};
    x.args.insert(x.args.end(), pw.begin(), pw.end());
    x.args.insert(x.args.end(), {archive, dir + "/x/"});
    const clitest::Outcome xo = clitest::runProcess(kTool, x);
    ASSERT_EQ(xo.status, 0) << xo.err;
    const auto reference = filesBelow(dir + "/x");
    // ... which is the checksum list, exactly.
    const auto expected = md5List(archive + ".md5");
    // Equal sizes plus every expected name being present prove that the two sets of names are the
    // same, so a surplus file fails here too.
    ASSERT_EQ(reference.size(), expected.size());
    for (const auto& [name, md5] : expected) {
        // Must stop the test on a missing name, since at() on the next line would throw.
        ASSERT_TRUE(reference.count(name)) << name;
        EXPECT_EQ(reference.at(name).substr(0, 32), md5) << name;
    }

    for (const char* suffix : {".tar.gz", ".zip"}) {
        const std::string output = dir + "/out" + suffix;
        clitest::Launch c;
        c.args = {"c", "-q"};
        c.args.insert(c.args.end(), cpw.begin(), cpw.end());
        c.args.insert(c.args.end(), {archive, output});
        const clitest::Outcome co = clitest::runProcess(kTool, c);
        ASSERT_EQ(co.status, 0) << suffix << ": " << co.err;
        const std::string back = dir + "/back" + suffix;
        // bsdtar changes into the -C folder and does not create it, so it has to exist first.
        fs::create_directories(back);
        clitest::Launch b;
        b.args = {"-xf", output, "-C", back};
        const clitest::Outcome bo = clitest::runProcess("/usr/bin/bsdtar", b);
        ASSERT_EQ(bo.status, 0) << bo.err;
        // Compares names, checksums, times and modes in one step; any difference in one file makes
        // the maps unequal.
        EXPECT_EQ(filesBelow(back), reference) << suffix;
        // Folders, the empty ones too.
        std::ifstream dirs(archive + ".dirs");
        // A fixture without a .dirs list leaves the stream unopened and the loop runs zero times.
        // Folders need this check of their own because filesBelow skips them.
        for (std::string d; std::getline(dirs, d);)
            if (!d.empty()) {
                EXPECT_TRUE(fs::is_directory(back + "/" + d)) << suffix << " " << d;
            }
    }
    // A failed ASSERT returns before this point, so the folder then stays on disk with its
    // contents.
    testace::removeTree(dir);
}

INSTANTIATE_TEST_SUITE_P(Cli, Convert,
                         ::testing::Values(Fixture{"v1/ALCHT.ACE", "ALCHT", false},
                                           Fixture{"v1/Patch.ace", "Patch", false},
                                           Fixture{"v1/ZGFX2.ace", "ZGFX2", false},
                                           Fixture{"v1/onefile.ace", "onefile", false},
                                           Fixture{"v1/trps.ace", "trps", false},
                                           Fixture{"v1/zdir.ace", "zdir", false},
                                           Fixture{"v1/multivolume.ace", "multivolume", false},
                                           Fixture{"v2/dir2.ace", "dir2", false},
                                           Fixture{"v2/passwd2.ace", "passwd2", true}),
                         [](const ::testing::TestParamInfo<Fixture>& i) { return i.param.name; });

// Archives that must not become output: the traversal fixtures (refused
// while their headers are read), passwd.ace (encrypted, and no --decrypt),
// an archive made here with names that leave the destination (those left
// out, the rest written), one whose second entry fails its CRC (a failed
// entry fails the whole output), the fixture made to crash readers.
struct Refusal {
    const char* name;
    // {CRC} is made here as well; any other value is used as the path of an existing archive.
    std::string archive;  // {W}: made here
    int status;
    // Compared in order with the lines bsdtar lists. An empty list is met by an output that does
    // not exist as well as by one that lists nothing.
    std::vector<std::string> kept;  // what the output holds after all
};

std::ostream& operator<<(std::ostream& os, const Refusal& c) { return os << c.name; }

class ConvertRefuses : public ::testing::TestWithParam<Refusal> {};

// Builds the archive if the parameter holds a placeholder, then converts it to both formats and
// compares the exit status and the listing of whatever output exists.
TEST_P(ConvertRefuses, WritesNothingUnsafe) {
    if (!haveBsdtar()) GTEST_SKIP() << "bsdtar is not installed";
    const Refusal& r = GetParam();
    const std::string dir = testace::makeTempDir();
    std::string archive = r.archive;
    // The faulty entry comes second, so a sound one precedes it. With kept empty, the test shows
    // that good.txt does not survive in a partial output either.
    if (archive == "{CRC}") {
        acewriter::Archive a;
        acewriter::EntryOptions bad;
        bad.fault = acewriter::Fault::DataCrc;
        a.addFile("good.txt", "good");
        a.addFile("bad.txt", "bad data", bad);
        archive = dir + "/crc.ace";
        a.write(archive);
    }
    // The first name climbs two levels straight away; the last enters a and then climbs two,
    // ending one level above the start, so looking only at the first component would miss it.
    // ok.txt stands between them to show that a left-out entry does not stop those after it.
    if (archive == "{W}") {
        acewriter::Archive a;
        acewriter::EntryOptions raw;
        raw.rawName = true;
        a.addFile("..\\..\\up.txt", "up", raw);
        a.addFile("ok.txt", "ok");
        a.addFile("a\\..\\..\\side.txt", "side", raw);
        archive = dir + "/unsafe.ace";
        a.write(archive);
    }
    for (const char* suffix : {".tar.gz", ".zip"}) {
        const std::string output = dir + "/out" + suffix;
        clitest::Launch c;
        // All cases share these arguments. The password is given even so, which makes the missing
        // --decrypt the thing under test for the encrypted archive.
        c.args = {"c", "-p", "1234", archive, output};
        const clitest::Outcome co = clitest::runProcess(kTool, c);
        EXPECT_EQ(co.status, r.status) << suffix << ": " << co.err;
        std::vector<std::string> listed;
        // A refused conversion may leave no file, and then listed stays empty without bsdtar being
        // run.
        if (fs::exists(output)) {
            clitest::Launch t;
            t.args = {"-tf", output};
            std::istringstream lines(clitest::runProcess("/usr/bin/bsdtar", t).out);
            for (std::string line; std::getline(lines, line);) listed.push_back(line);
        }
        EXPECT_EQ(listed, r.kept) << suffix;
    }
    EXPECT_FALSE(fs::exists(dir + "/../up.txt"));
    testace::removeTree(dir);
}

// Only unsafe_names expects an output with content, and it still expects status 1: leaving entries
// out is reported as a failure even though the rest is written.
INSTANTIATE_TEST_SUITE_P(
    Cli, ConvertRefuses,
    ::testing::Values(Refusal{"dirtraversal1", kFixtures + "/v1/dirtraversal1.ace", 5, {}},
                      Refusal{"dirtraversal2", kFixtures + "/v1/dirtraversal2.ace", 5, {}},
                      Refusal{"passwd", kFixtures + "/v1/passwd.ace", 1, {}},
                      Refusal{"out_of_bounds", kFixtures + "/v1/out_of_bounds.ace", 5, {}},
                      Refusal{"unsafe_names", "{W}", 1, {"ok.txt"}},
                      Refusal{"crc_error", "{CRC}", 1, {}}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return i.param.name; });

}  // namespace

namespace {

// Every output format, with names beyond ASCII, a read-only file and an
// empty folder: bsdtar gives back what `vekunace x` gives.
class ConvertFormats : public ::testing::TestWithParam<const char*> {};

// Builds one archive, extracts it with x and converts it to the format under test, then compares
// the two resulting trees.
TEST_P(ConvertFormats, GiveBackWhatExtractionGives) {
    if (!haveBsdtar()) GTEST_SKIP() << "bsdtar is not installed";
    const std::string dir = testace::makeTempDir();
    acewriter::Archive a;
    acewriter::EntryOptions o;
    a.addDirectory("d\xC3\xB6s", o);
    a.addDirectory("d\xC3\xB6s\\empty", o);
    // The literal is split because a hex escape takes in every hex digit that follows: "\x9Fe"
    // would be read as one escape, too large for a char, instead of the byte 9F and the letter e.
    a.addFile(
        "d\xC3\xB6s\\gr\xC3\xBC\xC3\x9F"
        "e \xE2\x82\xAC.txt",
        "hello", o);
    acewriter::EntryOptions ro = o;
    // DOS attribute bits: 0x01 for read-only plus 0x20 for archive. filesBelow records the mode,
    // so a read-only state that x honours but the converted output loses makes the maps differ.
    ro.attributes = 0x21;
    ro.dosTime = 0x4A5B3C2Du;
    a.addFile("readonly.txt", std::string(100000, 'r'), ro);
    a.write(dir + "/u.ace");
    clitest::Launch x;
    x.args = {"x", "-q", dir + "/u.ace", dir + "/x/"};
    ASSERT_EQ(clitest::runProcess(kTool, x).status, 0);
    const std::string output = dir + "/out" + GetParam();
    clitest::Launch c;
    c.args = {"c", "-q", dir + "/u.ace", output};
    const clitest::Outcome co = clitest::runProcess(kTool, c);
    ASSERT_EQ(co.status, 0) << co.err;
    fs::create_directories(dir + "/back");
    clitest::Launch b;
    b.args = {"-xf", output, "-C", dir + "/back"};
    // bsdtar converts stored names through its locale; a UTF-8 one lets the names beyond ASCII
    // reach the disk as the bytes x writes.
    b.env = {{"LC_ALL", "C.UTF-8"}};
    const clitest::Outcome bo = clitest::runProcess("/usr/bin/bsdtar", b);
    ASSERT_EQ(bo.status, 0) << bo.err;
    EXPECT_EQ(filesBelow(dir + "/back"), filesBelow(dir + "/x"));
    // Guards the comparison above, which two empty maps would also pass. The two files are the one
    // with the accented name and readonly.txt.
    EXPECT_EQ(filesBelow(dir + "/x").size(), 2u);
    EXPECT_TRUE(fs::is_directory(dir + "/back/d\xC3\xB6s/empty"));
    testace::removeTree(dir);
}

INSTANTIATE_TEST_SUITE_P(Cli, ConvertFormats,
                         ::testing::Values(".tar", ".tar.gz", ".tar.xz", ".tar.zst", ".zip", ".7z"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             // Skips the leading dot and turns the others into underscores,
                             // because GoogleTest allows no dots in test names: ".tar.gz" becomes
                             // "tar_gz".
                             std::string n = i.param + 1;
                             for (char& ch : n)
                                 if (ch == '.') ch = '_';
                             return n;
                         });

}  // namespace

namespace {

// An entry larger than what is held in memory goes through the unnamed
// temporary file and arrives whole.
TEST(ConvertLarge, EntryBeyondTheMemoryBound) {
    if (!haveBsdtar()) GTEST_SKIP() << "bsdtar is not installed";
    const std::string dir = testace::makeTempDir();
    // 9 << 20 is 9 MiB, or 9437184 bytes. The size must stay above the converter's memory bound,
    // or the test no longer reaches the temporary file.
    std::vector<std::uint8_t> big(9u << 20);
    std::uint32_t v = 7;
    for (auto& b : big) {
        // A linear congruential generator modulo 2^32, giving the same bytes on every run. The top
        // byte is taken because the low bits of such a generator repeat after short periods. From
        // 7 the first state is 3429651764, whose top byte is 204.
        v = v * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(v >> 24);
    }
    // Has to be computed before big is moved into the archive below, after which its contents can
    // no longer be relied on.
    const std::string expected =
        testace::md5Hex(std::string_view(reinterpret_cast<const char*>(big.data()), big.size()));
    acewriter::Archive a;
    acewriter::EntryOptions stored;
    stored.method = acewriter::Method::Stored;
    a.addFile("big.bin", std::move(big), stored);
    a.write(dir + "/big.ace");
    clitest::Launch c;
    c.args = {"c", "-q", dir + "/big.ace", dir + "/big.tar"};
    const clitest::Outcome co = clitest::runProcess(kTool, c);
    ASSERT_EQ(co.status, 0) << co.err;
    clitest::Launch b;
    b.args = {"-xf", dir + "/big.tar", "-C", dir};
    ASSERT_EQ(clitest::runProcess("/usr/bin/bsdtar", b).status, 0);
    EXPECT_EQ(testace::md5Hex(testace::readFile(dir + "/big.bin")), expected);
    testace::removeTree(dir);
}

}  // namespace

namespace {

// What a folder holds, names and contents.
std::map<std::string, std::string> folderContents(const std::string& dir) {
    // Times and modes are left out on purpose of the comparison: only names and bytes count.
    // Anything that is not a regular file is entered as "folder", so a stray folder shows up as
    // well as a stray file.
    std::map<std::string, std::string> out;
    for (const std::string& p : testace::listTree(dir))
        out[p] = fs::is_regular_file(dir + "/" + p)
                     ? testace::md5Hex(testace::readFile(dir + "/" + p))
                     : "folder";
    return out;
}

// A conversion that cannot complete, or must not run, over an existing
// OUTPUT: OUTPUT keeps its bytes and nothing else is left in the folder.
struct KeepCase {
    const char* name;
    std::vector<std::string>
        args;  // after "c"; {P} plain.ace, {E} passwd2, {C} crc.ace, {O} OUTPUT
    int status;
    // Looked for anywhere in the text, so the rest of the message may change freely.
    std::string said;  // on stderr
};

std::ostream& operator<<(std::ostream& os, const KeepCase& c) { return os << c.name; }

class ConvertKeeps : public ::testing::TestWithParam<KeepCase> {};

// Fills a folder with every input a case may name, runs c once, and requires the folder to look
// the same afterwards. All inputs lie in that folder, so damage to one of them is noticed just
// like damage to OUTPUT.
TEST_P(ConvertKeeps, TheExistingOutput) {
    const KeepCase& k = GetParam();
    const std::string dir = testace::makeTempDir();
    {
        acewriter::Archive a;
        a.addFile("a.txt", "a");
        a.write(dir + "/plain.ace");
        acewriter::Archive c;
        acewriter::EntryOptions bad;
        bad.fault = acewriter::Fault::DataCrc;
        c.addFile("good.txt", std::string(5000, 'g'));
        c.addFile("bad.txt", std::string(5000, 'b'), bad);
        c.write(dir + "/crc.ace");
    }
    fs::copy_file(kFixtures + "/v2/passwd2.ace", dir + "/passwd2.ace");
    // An ACE archive under a tar name, and a second name for it.
    fs::copy_file(dir + "/plain.ace", dir + "/y.tar");
    // Both names lead to the same inode, so comparing paths cannot tell that output and input are
    // one file.
    fs::create_hard_link(dir + "/y.tar", dir + "/link.tar");
    testace::writeFile(dir + "/out.tar", "old");
    clitest::Launch l;
    l.args = {"c"};
    // Taken by value because the placeholders are replaced in place while the parameter is const.
    for (std::string a : k.args) {
        if (a == "{P}") a = dir + "/plain.ace";
        if (a == "{E}") a = dir + "/passwd2.ace";
        if (a == "{C}") a = dir + "/crc.ace";
        if (a == "{O}") a = dir + "/out.tar";
        // Besides the whole-word placeholders, {D} is a prefix for a name in the test folder:
        // "{D}y.tar" loses three characters and becomes dir + "/y.tar". rfind with position 0 only
        // tests the start of the string.
        if (a.rfind("{D}", 0) == 0) a = dir + "/" + a.substr(3);
        l.args.push_back(a);
    }
    // Must come after the last input is written and before the program starts, or the test's own
    // files would count as changes.
    const auto before = folderContents(dir);
    const clitest::Outcome o = clitest::runProcess(kTool, l);
    EXPECT_EQ(o.status, k.status) << o.err;
    EXPECT_NE(o.err.find(k.said), std::string::npos) << o.err;
    EXPECT_EQ(folderContents(dir), before);
    testace::removeTree(dir);
}

// Every case but the two Exists ones passes -y, so that the existing OUTPUT is not itself the
// reason for stopping. Status 2 goes with command lines refused as such, 1 with conversions that
// fail or may not overwrite, and 0 with -n, where keeping the old file is the requested result.
INSTANTIATE_TEST_SUITE_P(
    Cli, ConvertKeeps,
    ::testing::Values(
        KeepCase{"WrongPassword", {"-y", "--decrypt", "-pwrong", "{E}", "{O}"}, 1, "CRC error"},
        KeepCase{"CrcError", {"-y", "{C}", "{O}"}, 1, "bad.txt: CRC error"},
        KeepCase{"EncryptedWithoutDecrypt", {"-y", "-p1234", "{E}", "{O}"}, 1, "--decrypt"},
        KeepCase{"ExistsWithoutYes", {"{P}", "{O}"}, 1, "exists"},
        KeepCase{"ExistsWithNo", {"-n", "{P}", "{O}"}, 0, ""},
        KeepCase{"OutputIsTheInput", {"-y", "{D}y.tar", "{D}y.tar"}, 2, "archive being converted"},
        KeepCase{"OutputIsALinkToTheInput",
                 {"-y", "{D}y.tar", "{D}link.tar"},
                 2,
                 "archive being converted"},
        KeepCase{"EncryptNeedsZip", {"-y", "--encrypt", "-p1234", "{E}", "{O}"}, 2, "zip"}),
    [](const ::testing::TestParamInfo<KeepCase>& i) { return i.param.name; });

// Killed at once while the output is being written: the old OUTPUT is as
// it was and no other file is left beside it.
TEST(ConvertKilled, LeavesTheOldOutput) {
    const std::string dir = testace::makeTempDir();
    {
        // 192 MiB make the conversion last long enough to be caught in the middle of writing. The
        // enclosing block frees this memory before the program is started.
        std::vector<std::uint8_t> big(192u << 20);
        std::uint32_t v = 5;
        // Fills four bytes a step; the size is a multiple of four, so the last memcpy ends exactly
        // at the end of the buffer.
        for (std::size_t i = 0; i < big.size(); i += 4) {
            v = v * 1664525u + 1013904223u;
            std::memcpy(&big[i], &v, 4);
        }
        acewriter::Archive a;
        acewriter::EntryOptions stored;
        stored.method = acewriter::Method::Stored;
        a.addFile("small.txt", "small", stored);
        a.addFile("big.bin", std::move(big), stored);
        a.write(dir + "/big.ace");
    }
    for (const char* suffix : {".tar", ".zip"}) {
        const std::string output = dir + "/out" + suffix;
        testace::writeFile(output, "old");
        // Taken anew for each suffix, as the second round also finds out.tar from the first, which
        // must stay "old" too.
        const auto before = folderContents(dir);
        clitest::Launch l;
        l.args = {"c", "-q", "-y", dir + "/big.ace", output};
        clitest::Running r = clitest::startProcess(kTool, l);
        // The output is being written once the process holds a file in the
        // folder besides the archive.
        bool writing = false;
        // A limit on the wait, so a program that never opens an output fails the test instead of
        // hanging it. The steady clock is not affected by changes to the system time.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!writing && std::chrono::steady_clock::now() < until) {
            // The process may end or close a descriptor between listing and reading it. With an
            // error code, read_symlink then returns an empty path, which does not match the prefix
            // below, instead of throwing.
            std::error_code ec;
            for (const auto& fd :
                 fs::directory_iterator("/proc/" + std::to_string(r.pid) + "/fd", ec)) {
                const std::string target = fs::read_symlink(fd.path(), ec).string();
                // Any path in the folder other than the archive counts, so the test does not
                // depend on how the program names the file it writes to.
                if (target.rfind(dir + "/", 0) == 0 && target != dir + "/big.ace") writing = true;
            }
            // A short pause between looks keeps the kill close to the moment writing begins,
            // without spinning at full speed.
            if (!writing) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Without this, a kill before any writing would leave the folder unchanged and the test
        // would pass having shown nothing.
        ASSERT_TRUE(writing);
        ::kill(r.pid, SIGKILL);
        const clitest::Outcome o = clitest::finish(r);
        // 128 + 9 = 137 means the signal ended the process. A conversion that finished first would
        // give another status, and the comparison below would not be about an interrupted one.
        ASSERT_EQ(o.status, 128 + SIGKILL) << suffix;
        EXPECT_EQ(folderContents(dir), before) << suffix;
    }
    testace::removeTree(dir);
}

// --encrypt: the encrypted entries in an AES-256 zip under the same
// password; bsdtar and 7-Zip read it back with the password only.
TEST(ConvertEncrypt, ZipReadsBackWithThePassword) {
    if (!haveBsdtar()) GTEST_SKIP() << "bsdtar is not installed";
    if (std::system("command -v 7z >/dev/null 2>&1") != 0) GTEST_SKIP() << "7z is not installed";
    const std::string dir = testace::makeTempDir();
    const std::string archive = kFixtures + "/v2/passwd2.ace";
    const std::string output = dir + "/enc.zip";
    clitest::Launch c;
    c.args = {"c", "-q", "-p", "1234", "--encrypt", archive, output};
    const clitest::Outcome co = clitest::runProcess(kTool, c);
    ASSERT_EQ(co.status, 0) << co.err;
    clitest::Launch without;
    // Unpacks into dir and not into back, so whatever this failing attempt leaves behind cannot
    // enter the comparison further down.
    without.args = {"-xf", output, "-C", dir};
    EXPECT_NE(clitest::runProcess("/usr/bin/bsdtar", without).status, 0);
    fs::create_directories(dir + "/back");
    clitest::Launch b;
    b.args = {"--passphrase", "1234", "-xf", output, "-C", dir + "/back"};
    const clitest::Outcome bo = clitest::runProcess("/usr/bin/bsdtar", b);
    ASSERT_EQ(bo.status, 0) << bo.err;
    std::map<std::string, std::string> back;
    // Only the checksum is kept, since md5List has no times or modes to compare with.
    for (const auto& [name, line] : filesBelow(dir + "/back")) back[name] = line.substr(0, 32);
    EXPECT_EQ(back, md5List(archive + ".md5"));
    EXPECT_EQ(std::system(("7z t -p1234 '" + output + "' >/dev/null 2>&1").c_str()), 0);
    // The counterpart to the line above: it shows that the earlier success depends on the password
    // and not on entries being readable with any.
    EXPECT_NE(std::system(("7z t -pwrong '" + output + "' >/dev/null 2>&1").c_str()), 0);
    testace::removeTree(dir);
}

// c ARCHIVE - with --format: the output on standard output; the archive
// comment goes with --comment-file, and is said to be left out without.
TEST(ConvertStdout, WithFormatAndComment) {
    if (!haveBsdtar()) GTEST_SKIP() << "bsdtar is not installed";
    const std::string dir = testace::makeTempDir();
    acewriter::Archive a;
    a.setComment("the archive's comment");
    acewriter::EntryOptions o;
    o.comment = "an entry's comment";
    a.addFile("a.txt", "aaa", o);
    a.write(dir + "/c.ace");
    for (const char* format : {"tar.gz", "zip"}) {
        // Goes through both formats with and without --comment-file, four runs in all.
        for (const bool keep : {false, true}) {
            const std::string output = dir + "/out-" + format;
            clitest::Launch c;
            // "-" has no suffix to tell the format from, so it is named here, without the leading
            // dot the file suffixes have.
            c.args = {"c", "-q", "--format", format};
            if (keep) c.args.insert(c.args.end(), {"--comment-file", "COMMENT.txt"});
            c.args.insert(c.args.end(), {dir + "/c.ace", "-"});
            c.stdoutPath = output;
            const clitest::Outcome co = clitest::runProcess(kTool, c);
            ASSERT_EQ(co.status, 0) << co.err;
            // Expected in all four runs: --comment-file carries the archive's comment only, and -q
            // does not silence this notice.
            EXPECT_NE(co.err.find("a.txt: the entry's comment is not carried"), std::string::npos)
                << co.err;
            // The left side is true when the notice is absent, so this demands the notice without
            // --comment-file and its absence with it.
            EXPECT_EQ(co.err.find("archive comment is not carried") == std::string::npos, keep)
                << co.err;
            // A folder for each run, such as back-zip and back-zip-kept, so files from one run
            // cannot satisfy or spoil the checks of another.
            const std::string back = dir + "/back-" + format + (keep ? "-kept" : "");
            fs::create_directories(back);
            clitest::Launch b;
            b.args = {"-xf", output, "-C", back};
            ASSERT_EQ(clitest::runProcess("/usr/bin/bsdtar", b).status, 0) << format;
            EXPECT_EQ(testace::readFile(back + "/a.txt"), "aaa");
            EXPECT_EQ(fs::exists(back + "/COMMENT.txt"), keep);
            if (keep) {
                EXPECT_EQ(testace::readFile(back + "/COMMENT.txt"), "the archive's comment");
            }
        }
    }
    // The same output without --format is refused with status 2, like the other unusable command
    // lines.
    clitest::Launch none;
    none.args = {"c", dir + "/c.ace", "-"};
    EXPECT_EQ(clitest::runProcess(kTool, none).status, 2);
    testace::removeTree(dir);
}

}  // namespace
