// vekunace as a user meets it: one table of command lines, each run as a
// process with its status, standard output, standard error and the files
// it leaves behind checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "acewriter/acewriter.h"
#include "jsonline.h"
#include "process.h"
#include "testarchive.h"

namespace {

namespace fs = std::filesystem;
using clitest::Launch;
using clitest::Outcome;

// UNACE_FIXTURES and this macro come from the build, so the test runs the tool it was built
// against and not one found on the PATH.
const std::string kTool = VEKUNACE_BIN;
// Longer than the 259 bytes of the plain header record.
const std::string kLongName = std::string(80, 'n') + "/" + std::string(80, 'o') + "/" +
                              std::string(80, 'p') + "/" + std::string(80, 'q') + ".txt";
// Reached from the table as {F}, and used directly by the tests that build their own command line.
const std::string kFixtures = UNACE_FIXTURES;

// The archives the cases read, made once.
class Work {
public:
    // Built by the first call, which comes from inside a running test: kCases holds only the text
    // {W}, so starting the test program or listing its tests makes no archives. The one object
    // then serves every case, so a case may read the folder but must not change it.
    static Work& get() {
        static Work w;
        return w;
    }
    // Has no '/' at its end; the constructor and the {W} of the cases add their own.
    std::string dir;
    // Runs when the static object is destroyed at normal program exit, after the last test has
    // read the archives.
    ~Work() { testace::removeTree(dir); }

private:
    // Private, so that get() is the one way to an object and the folder is made once per process.
    Work() {
        dir = testace::makeTempDir();
        // The common options of the small archives. A block that needs something special changes a
        // copy, so the entries beside the special one stay ordinary.
        acewriter::EntryOptions o;
        o.method = acewriter::Method::Lz77;
        {
            // Five entries, the folder docs counting as one, which is where the "5 entries" of the
            // cases comes from; src and docs\sub have no entry of their own and must be made from
            // the file names. The order matters too: ListBare compares the whole listing, and
            // PrintData asks for top.txt before docs/readme.txt yet expects "readmetop", the order
            // of the archive.
            acewriter::Archive a;
            a.addDirectory("docs", o);
            a.addFile("docs\\readme.txt", "readme", o);
            a.addFile("docs\\sub\\notes.txt", "notes", o);
            a.addFile("src\\main.c", "int main;", o);
            a.addFile("top.txt", "top", o);
            a.write(dir + "/plain.ace");
        }
        {
            // One entry is open and one is encrypted, so that a wrong or missing password can be
            // seen to fail secret.txt while open.txt still passes. The password is the one written
            // to the password files below.
            acewriter::Archive a;
            acewriter::EntryOptions enc = o;
            enc.password = "pw";
            a.addFile("open.txt", "open", o);
            a.addFile("secret.txt", "secret", enc);
            a.write(dir + "/enc.ace");
        }
        {
            acewriter::Archive a;
            // Only the second entry gets the fault. The good one ahead of it shows that a bad
            // entry gives status 1 without hiding the entries that passed.
            acewriter::EntryOptions bad = o;
            bad.fault = acewriter::Fault::DataCrc;
            a.addFile("good.txt", "good", o);
            a.addFile("bad.txt", "bad data", bad);
            a.write(dir + "/crc.ace");
        }
        {
            acewriter::Archive a;
            // For the names that must reach the archive as they stand: one climbs out of the
            // destination, one holds a line feed. ParsesBack indexes these entries by position and
            // expects four of them, so adding or moving one means changing that test.
            acewriter::EntryOptions raw = o;
            raw.rawName = true;
            a.addFile("..\\evil.txt", "evil", raw);
            a.addFile("ok.txt", "ok", o);
            a.addFile("line\nbreak.txt", "nl", raw);
            // Entry names are handed to the writer with '\\', while the tool prints and extracts
            // them with '/'. Only this copy is turned round; the cases go on comparing with
            // kLongName itself, 4 * 80 + 3 slashes + 4 for ".txt" = 327 bytes.
            std::string stored = kLongName;
            for (char& ch : stored)
                if (ch == '/') ch = '\\';
            a.addFile(stored, "long", o);
            a.write(dir + "/odd.ace");
        }
        {
            acewriter::Archive a;
            // StatusWriteError extracts this under a limit of 1000 bytes a file. 5000 bytes are
            // well past it, so the write fails part of the way through however small the packed
            // data is.
            a.addFile("big.bin", std::string(5000, 'b'), o);
            a.write(dir + "/big5k.ace");
        }
        {
            // A set whose last volume is gone.
            acewriter::ArchiveOptions ao;
            // 20000 stored bytes cannot fit into four volumes of 4096 (16384 bytes), so the set
            // has at least five and losing the last one cuts off data of the entry.
            ao.volumeSize = 4096;
            acewriter::Archive a(ao);
            acewriter::EntryOptions stored;
            // Stored, so that the size of the set follows from the size of the data and not from
            // how well it packs.
            stored.method = acewriter::Method::Stored;
            std::string bytes(20000, '\0');
            // A fixed pattern, the same on every run. For i = 1, 7919 >> 3 is 989, whose low byte
            // is 221; for i = 2 it is 1979, low byte 187.
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<char>((i * 7919) >> 3);
            a.addFile("spans.bin", bytes, stored);
            const std::vector<std::string> volumes = a.write(dir + "/set.ace");
            // The volumes before it stay, so the tool opens the set normally and notices the gap
            // only when it asks for the next volume. StatusVolumeMissing then looks for the start
            // of that volume's name, "set.c0".
            fs::remove(volumes.back());
        }
        {
            acewriter::Archive a;
            // Read by two cases: a plain listing shows this text, and one with -q must leave it
            // out.
            a.setComment("the archive comment");
            a.addFile("a.txt", "a", o);
            a.write(dir + "/comment.ace");
        }
        testace::writeFile(dir + "/notace.ace", "this is not an archive at all, just text\n");
        testace::writeFile(dir + "/pwfile", "pw\n");
        // Tests two things at once: neither the '\r' before the line end nor the second line may
        // become part of the password, or secret.txt fails its CRC.
        testace::writeFile(dir + "/pwlines", "pw\r\nnot this line\n");
        // 3 + 65536 = 65539 bytes, just over 64 KiB. The first line is the right password, so a
        // refusal can come only from the size of the file.
        testace::writeFile(dir + "/pwhuge", "pw\n" + std::string(64 << 10, 'x'));
    }
};

// The rows of kCases fill this by position, with {} for a field left at nothing. Reordering the
// fields or putting one in the middle would shift the values of existing rows; a new one belongs
// at the end, with a default.
struct Case {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    std::vector<std::string> args;  // {W} work folder, {F} fixtures, {D} destination, {C} cwd
    int status;
    // Pieces that must each occur somewhere in the stream, in no particular order. Placeholders
    // are expanded in errHas but not in outHas.
    std::vector<std::string> outHas = {}, errHas = {};
    std::vector<std::pair<std::string, std::string>> files = {};  // below {C}: path, content
    std::vector<std::string> absent = {};                         // below {C}
    // Set for the tool's process as written; placeholders are not expanded here.
    std::vector<std::pair<std::string, std::string>> env = {};
    // The default cannot be "", because an empty output is itself something that cases such as
    // Quiet demand.
    std::string exactOut = "\x01";  // "\x01": not checked
    bool errEmpty = false;
    // In bytes, handed to Launch unchanged. Rows that need only a later field write -1 here to
    // keep the default.
    long fileSizeLimit = -1;
    // The cases use /dev/full, where every write fails for lack of space, to see that a failed
    // write to standard output gives status 7.
    std::string stdoutTo = {};  // a file for standard output instead of a capture
    // Pieces that must not occur in standard output, the reverse of outHas.
    std::vector<std::string> outLacks = {};
};

// GoogleTest prints a parameter with this when it lists or reports a test; without it the output
// would be a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

// Works on its own copy, so the table keeps its placeholders. With a cwd of /tmp/a, "-o{D}"
// becomes "-o/tmp/a/dest" and "{C}/out.rar" becomes "/tmp/a/out.rar".
std::string expand(std::string s, const std::string& cwd) {
    auto replace = [&](const std::string& key, const std::string& value) {
        // Searches from the start again after each replacement, until the key is gone. A value
        // that contained its own key would therefore never let the loop end.
        for (std::size_t at; (at = s.find(key)) != std::string::npos;)
            s.replace(at, key.size(), value);
    };
    // The argument is evaluated even when s has no {W}, so the first call of expand builds the
    // archives whatever the case is.
    replace("{W}", Work::get().dir);
    replace("{F}", kFixtures);
    // Only a path: the folder is not made here, so cases can check that the tool creates it when
    // needed and leaves it out when the run fails. Lying below cwd, it is what "dest/..." in files
    // and absent refers to.
    replace("{D}", cwd + "/dest");
    replace("{C}", cwd);
    return s;
}

// Initialized at program start, after kLongName, which some rows copy; that constant has to stay
// above the table. Each row runs in an empty folder of its own, so the rows do not depend on each
// other's order.
const Case kCases[] = {
    // Listing.
    {"ListTable",
     {"l", "{W}/plain.ace"},
     0,
     {"docs/sub/notes.txt", "5 entries", "Ratio Date             Name"}},
    {"ListOneEntry", {"l", "{W}/plain.ace", "top.txt"}, 0, {" 1 entry\n"}},
    {"ListBare",
     {"l", "-b", "{W}/plain.ace"},
     0,
     {},
     {},
     {},
     {},
     {},
     "docs\ndocs/readme.txt\ndocs/sub/notes.txt\nsrc/main.c\ntop.txt\n"},
    {"ListBareEscapesNames", {"l", "-b", "{W}/odd.ace", "*.txt"}, 0, {"line^Jbreak.txt\n"}},
    {"ListFullLongName", {"l", "-b", "{W}/odd.ace", "n*"}, 0, {}, {}, {}, {}, {}, kLongName + "\n"},
    {"ExtractFullLongName",
     {"x", "{W}/odd.ace", "{D}/", "n*"},
     0,
     {},
     {},
     {{"dest/" + kLongName, "long"}}},
    {"ListEncryptedStar", {"l", "{W}/enc.ace"}, 0, {" *secret.txt\n", " open.txt\n"}},
    {"ListVolumeColumnForSets", {"l", "{F}/v1/multivolume.ace"}, 0, {"Volume", "multivolume.c00"}},
    // Each verb, destinations, names and patterns.
    {"EntryLinesOnlyWithVerbose",
     {"t", "{W}/plain.ace"},
     0,
     {},
     {"5 entries, 0 failed\n"},
     {},
     {},
     {},
     ""},
    {"TestAll",
     {"t", "-v", "{W}/plain.ace"},
     0,
     {"tested   top.txt  (3 bytes)\n", "tested   docs/sub/notes.txt  (5 bytes)\n"},
     {"5 entries, 0 failed"}},
    {"ExtractIntoCurrentFolder",
     {"x", "{W}/plain.ace"},
     0,
     {},
     {},
     {{"docs/readme.txt", "readme"}, {"docs/sub/notes.txt", "notes"}, {"top.txt", "top"}}},
    {"ExtractNames",
     {"x", "{W}/plain.ace", "{D}/", "top.txt", "src/main.c"},
     0,
     {},
     {},
     {{"dest/top.txt", "top"}, {"dest/src/main.c", "int main;"}},
     {"dest/docs"}},
    {"ExtractPatternAnyDepth",
     {"x", "{W}/plain.ace", "{D}/", "*.txt"},
     0,
     {},
     {},
     {{"dest/docs/readme.txt", "readme"},
      {"dest/docs/sub/notes.txt", "notes"},
      {"dest/top.txt", "top"}},
     {"dest/src"}},
    {"ExtractPatternWithFolder",
     {"x", "{W}/plain.ace", "{D}/", "docs/*.txt"},
     0,
     {},
     {},
     {{"dest/docs/readme.txt", "readme"}},
     {"dest/docs/sub", "dest/top.txt"}},
    {"ExtractFolderByName",
     {"x", "{W}/plain.ace", "{D}/", "sub"},
     0,
     {},
     {},
     {{"dest/docs/sub/notes.txt", "notes"}},
     {"dest/docs/readme.txt", "dest/top.txt"}},
    {"ExtractExclude",
     {"x", "{W}/plain.ace", "{D}/", "--exclude", "sub", "--exclude=*.c"},
     0,
     {},
     {},
     {{"dest/docs/readme.txt", "readme"}, {"dest/top.txt", "top"}},
     {"dest/docs/sub", "dest/src"}},
    {"ExtractOutputOption",
     {"x", "-o", "{D}", "{W}/plain.ace", "top.txt"},
     0,
     {},
     {},
     {{"dest/top.txt", "top"}},
     {"dest/docs"}},
    {"ExtractOutputAttached",
     {"x", "-o{D}", "{W}/plain.ace", "top.txt"},
     0,
     {},
     {},
     {{"dest/top.txt", "top"}}},
    {"ExtractOutputLong",
     {"x", "--output", "{D}", "{W}/plain.ace", "top.txt"},
     0,
     {},
     {},
     {{"dest/top.txt", "top"}}},
    // A word after the archive is a name or a pattern unless it ends with
    // '/' or comes with -o.
    {"ExtractWordIsAName",
     {"x", "{W}/plain.ace", "top.txt"},
     0,
     {},
     {},
     {{"top.txt", "top"}},
     {"docs", "src"}},
    {"ExtractWordIsAPattern",
     {"x", "{W}/plain.ace", "*.txt"},
     0,
     {},
     {},
     {{"top.txt", "top"}, {"docs/readme.txt", "readme"}},
     {"src", "*.txt"}},
    {"ExtractFlatWordIsAName",
     {"e", "{W}/plain.ace", "notes.txt"},
     0,
     {},
     {},
     {{"notes.txt", "notes"}},
     {"readme.txt", "docs", "sub"}},
    {"ExtractWordWithoutSlashMakesNoFolder",
     {"x", "{W}/plain.ace", "{D}"},
     1,
     {},
     {"dest: no such entry in the archive (a destination folder is written ",
      "dest/ or given with -o)"},
     {},
     {"dest", "top.txt", "docs"}},
    {"ExtractSlashesOfDestination",
     {"x", "{W}/plain.ace", "{D}//", "top.txt"},
     0,
     {},
     {},
     {{"dest/top.txt", "top"}}},
    {"ExtractOutputEquals",
     {"x", "--output={D}", "{W}/plain.ace", "top.txt"},
     0,
     {},
     {},
     {{"dest/top.txt", "top"}},
     {"dest/docs"}},
    {"NameMatchingNothing",
     {"x", "{W}/plain.ace", "{D}/", "nosuch.txt", "top.txt"},
     1,
     {},
     {"nosuch.txt: no such entry in the archive"},
     {{"dest/top.txt", "top"}}},
    {"DashDashEndsOptions", {"l", "-b", "{W}/plain.ace", "--", "-y"}, 1, {}, {"-y: no such entry"}},
    {"ExtractFlat",
     {"e", "{W}/plain.ace", "{D}/"},
     0,
     {},
     {},
     {{"dest/readme.txt", "readme"}, {"dest/notes.txt", "notes"}, {"dest/main.c", "int main;"}},
     {"dest/docs"}},
    {"PrintData",
     {"p", "{W}/plain.ace", "top.txt", "docs/readme.txt"},
     0,
     {},
     {},
     {},
     {},
     {},
     "readmetop",
     true},
    // Passwords.
    {"PasswordAttached", {"t", "-v", "-ppw", "{W}/enc.ace"}, 0, {"tested   secret.txt"}},
    {"PasswordSeparate",
     {"x", "-p", "pw", "{W}/enc.ace", "{D}/"},
     0,
     {},
     {},
     {{"dest/secret.txt", "secret"}}},
    {"PasswordFile",
     {"x", "--password-file", "{W}/pwfile", "{W}/enc.ace", "{D}/"},
     0,
     {},
     {},
     {{"dest/secret.txt", "secret"}}},
    {"PasswordFileEquals",
     {"x", "--password-file={W}/pwfile", "{W}/enc.ace", "{D}/"},
     0,
     {},
     {},
     {{"dest/secret.txt", "secret"}}},
    {"PasswordFileFirstLineOnly",
     {"t", "-v", "--password-file", "{W}/pwlines", "{W}/enc.ace"},
     0,
     {"tested   secret.txt"}},
    {"PasswordFileFolder",
     {"t", "--password-file", "{W}", "{W}/enc.ace"},
     2,
     {},
     {"cannot read the password file", "it is a folder"}},
    {"PasswordFileLargerThan64KiB",
     {"t", "--password-file", "{W}/pwhuge", "{W}/enc.ace"},
     2,
     {},
     {"pwhuge: larger than 64 KiB"}},
    // A device without a line end is read no further than 64 KiB.
    {"PasswordFileWithoutEnd",
     {"t", "--password-file", "/dev/zero", "{W}/enc.ace"},
     2,
     {},
     {"/dev/zero: no end of line within its first 64 KiB"}},
    {"PasswordEnvironment",
     {"t", "-v", "{W}/enc.ace"},
     0,
     {"tested   secret.txt"},
     {},
     {},
     {},
     {{"VEKUNACE_PASSWORD", "pw"}}},
    {"PasswordOptionBeatsEnvironment",
     {"t", "-pnope", "{W}/enc.ace"},
     1,
     {},
     {"secret.txt: CRC"},
     {},
     {},
     {{"VEKUNACE_PASSWORD", "pw"}}},
    {"PasswordWrong",
     {"t", "-v", "-p", "nope", "{W}/enc.ace"},
     1,
     {"tested   open.txt"},
     {"secret.txt: CRC error"}},
    {"PasswordFileMissing",
     {"t", "--password-file", "{W}/nosuch", "{W}/enc.ace"},
     2,
     {},
     {"cannot read the password file", "No such file or directory"}},
    // Verbosity, help, version, usage.
    {"Quiet", {"t", "-q", "{W}/plain.ace"}, 0, {}, {}, {}, {}, {}, "", true},
    {"QuietStillReportsErrors",
     {"t", "-q", "{W}/crc.ace"},
     1,
     {},
     {"bad.txt: CRC error"},
     {},
     {},
     {},
     ""},
    {"ListQuietLeavesOutTheComment",
     {"l", "-q", "{W}/comment.ace"},
     0,
     {" a.txt\n", "1 entry"},
     {},
     {},
     {},
     {},
     "\x01",
     true,
     -1,
     {},
     {"the archive comment"}},
    {"ListShowsTheComment", {"l", "{W}/comment.ace"}, 0, {"the archive comment\n\n"}},
    {"Verbose", {"t", "-v", "{W}/plain.ace", "top.txt"}, 0, {"tested   top.txt  (3 bytes)\n"}},
    {"HelpShort",
     {"-h"},
     0,
     {"usage: vekunace l", "--password-file"},
     {},
     {},
     {},
     {},
     "\x01",
     true},
    {"HelpLong",
     {"--help"},
     0,
     {"vekunace x [options] ARCHIVE [DEST/]", "'vekunace x a.ace readme.txt' extracts readme.txt"},
     {},
     {},
     {},
     {},
     "\x01",
     true},
    {"HelpAfterCommand", {"x", "--help"}, 0, {"usage: vekunace"}},
    {"Version", {"--version"}, 0, {"vekunace ", "(libunace "}, {}, {}, {}, {}, "\x01", true},
    // Exit statuses.
    {"UsageUnknownOption", {"t", "-Z", "{W}/plain.ace"}, 2, {}, {"vekunace: unknown option -Z"}},
    {"UsageMissingArchive", {"x"}, 2, {}, {"vekunace: missing archive\n"}},
    {"UsageUnknownCommand", {"q", "x"}, 2, {}, {"unknown command q"}},
    {"UsageBadThreadCount", {"t", "-j", "0", "{W}/plain.ace"}, 2, {}, {"bad thread count 0"}},
    {"UsageUnknownOutputFormat",
     {"c", "{W}/plain.ace", "{C}/out.rar"},
     2,
     {},
     {"unknown output format"},
     {},
     {"out.rar"}},
    {"StatusEntriesFailed",
     {"t", "-v", "{W}/crc.ace"},
     1,
     {"tested   good.txt"},
     {"bad.txt: CRC error"}},
    {"StatusPasswordNeeded",
     {"t", "-v", "{W}/enc.ace"},
     3,
     {"tested   open.txt"},
     {"secret.txt: encrypted entry, a password is needed (--password-file, VEKUNACE_PASSWORD or "
      "-p)\n"}},
    {"StatusArchiveMissing",
     {"t", "{W}/nosuch.ace"},
     4,
     {},
     {"cannot open ", "nosuch.ace: No such file or directory"}},
    {"StatusNotAce", {"t", "{W}/notace.ace"}, 5, {}, {"not an ACE archive"}},
    {"StatusBroken", {"l", "{F}/v1/dirtraversal1.ace"}, 5, {}, {"broken"}},
    {"StatusVolumeMissing", {"t", "{W}/set.ace"}, 6, {}, {"set.c0"}},
    {"StatusWriteError",
     {"x", "{W}/big5k.ace", "{D}/"},
     7,
     {},
     {"big.bin: write error"},
     {},
     {"dest/big.bin"},
     {},
     "\x01",
     false,
     1000},
    {"StatusWriteErrorOfPrint",
     {"p", "{W}/plain.ace", "top.txt"},
     7,
     {},
     {"write error"},
     {},
     {},
     {},
     "\x01",
     false,
     -1,
     "/dev/full"},
    {"StatusWriteErrorOfListing",
     {"l", "{W}/plain.ace"},
     7,
     {},
     {"cannot write the listing"},
     {},
     {},
     {},
     "\x01",
     false,
     -1,
     "/dev/full"},
    {"MiddleVolumeSaysWhereToStart",
     {"t", "{F}/v1/multivolume.c00"},
     6,
     {},
     {"start from the first volume (", "multivolume.ace)"}},
    // Nothing made for a run that fails to open.
    {"FailedOpenMakesNoFolder", {"x", "{W}/nosuch.ace", "{D}/new/"}, 4, {}, {}, {}, {"dest"}},
    {"NotAceMakesNoFolder", {"x", "{W}/notace.ace", "{D}/"}, 5, {}, {}, {}, {"dest"}},
    // Names from the archive.
    {"UnsafeNameRefused",
     {"x", "{W}/odd.ace", "{D}/in/"},
     1,
     {},
     {"../evil.txt: unsafe name"},
     {{"dest/in/ok.txt", "ok"}},
     {"dest/evil.txt", "evil.txt"}},
    {"UnsafeNameRefusedFlat",
     {"e", "{W}/odd.ace", "{D}/in/"},
     1,
     {},
     {"../evil.txt: unsafe name"},
     {{"dest/in/ok.txt", "ok"}},
     {"dest/evil.txt", "dest/in/evil.txt"}},
};

class CliTable : public ::testing::TestWithParam<Case> {};

// Checks with EXPECT throughout, so one run reports every mismatch of its case and still reaches
// the removal of its folder at the end.
TEST_P(CliTable, Runs) {
    const Case& c = GetParam();
    // A new empty folder for each case, so whatever is found in it afterwards was left by this one
    // run.
    const std::string cwd = testace::makeTempDir();
    Launch l;
    for (const std::string& a : c.args) l.args.push_back(expand(a, cwd));
    l.cwd = cwd;
    l.env = c.env;
    l.fileSizeLimit = c.fileSizeLimit;
    l.stdoutPath = c.stdoutTo;
    const Outcome o = clitest::runProcess(kTool, l);
    EXPECT_EQ(o.status, c.status) << o.err;
    for (const std::string& s : c.outHas)
        EXPECT_NE(o.out.find(s), std::string::npos) << s << "\n" << o.out;
    // Expanded because messages may quote paths that are known only once the case runs.
    for (const std::string& s : c.errHas)
        EXPECT_NE(o.err.find(expand(s, cwd)), std::string::npos) << s << "\n" << o.err;
    for (const std::string& t : c.outLacks)
        EXPECT_EQ(o.out.find(t), std::string::npos) << t << "\n" << o.out;
    if (c.exactOut != "\x01") {
        EXPECT_EQ(o.out, c.exactOut);
    }
    if (c.errEmpty) {
        EXPECT_EQ(o.err, "");
    }
    // Checks just the files named; others may exist unnoticed. What must not be there has to be
    // listed in absent.
    for (const auto& [path, content] : c.files) {
        EXPECT_TRUE(fs::is_regular_file(cwd + "/" + path)) << path;
        EXPECT_EQ(testace::readFile(cwd + "/" + path), content) << path;
    }
    // A folder named here stands for all below it: if dest/docs does not exist, no entry under
    // docs was extracted.
    for (const std::string& path : c.absent) EXPECT_FALSE(fs::exists(cwd + "/" + path)) << path;
    // Nothing hidden is left anywhere: no temporary files.
    for (const std::string& p : testace::listTree(cwd))
        EXPECT_EQ(fs::path(p).filename().string().rfind(".vekunace", 0), std::string::npos) << p;
    testace::removeTree(cwd);
}

// The names come from the table, so one case can be picked with a filter such as
// Cli/CliTable.Runs/ListTable.
INSTANTIATE_TEST_SUITE_P(Cli, CliTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

// The middle-volume message comes once, not once an entry.
TEST(CliMessages, MiddleVolumeOnce) {
    Launch l;
    // The verb t writes no files, so this run needs no folder of its own.
    l.args = {"t", kFixtures + "/v1/multivolume.c00"};
    const Outcome o = clitest::runProcess(kTool, l);
    const std::string key = "start from the first volume";
    const std::size_t first = o.err.find(key);
    // Must stop the test here: npos + 1 wraps to 0, and the search for a second message would then
    // find none and pass although the first never came.
    ASSERT_NE(first, std::string::npos) << o.err;
    EXPECT_EQ(o.err.find(key, first + 1), std::string::npos) << o.err;
    // Entries that cannot be decoded from the middle of the set must not add complaints of their
    // own about a solid archive.
    EXPECT_EQ(o.err.find("solid"), std::string::npos) << o.err;
}

// A set extracted under ever higher limits of open files: a run that hits
// the limit says so, at the open of a volume and at its reopening while an
// entry is decoded (the library keeps at most two volumes open), and never
// as a bare read error; with room enough the run succeeds.
TEST(CliMessages, OpenFileLimitIsNamed) {
    // What the runs have shown so far: a volume that could not be reopened, a run that went
    // through, and a limit at which UBSan itself ran short.
    bool reopened = false, succeeded = false, typeChecksFailed = false;
    // A limit of 4 leaves one descriptor beside the three standard streams. The loop ends at the
    // first success, since higher limits would show nothing new; 24 bounds it if no run succeeds.
    for (long limit = 4; limit <= 24 && !succeeded; ++limit) {
        const std::string dest = testace::makeTempDir();
        Launch l;
        l.args = {"x", "-q", "-y", kFixtures + "/v1/multivolume.ace", dest + "/"};
        l.openFileLimit = limit;
        const Outcome o = clitest::runProcess(kTool, l);
        // Removed before the result is looked at, because several paths below leave the round
        // early with continue.
        testace::removeTree(dest);
        // A dynamically linked build (under the sanitizers) needs a few
        // descriptors more to load its libraries at all.
        if (o.status == 127 &&
            o.err.find("error while loading shared libraries") != std::string::npos)
            continue;
        // And UBSan checks the type of an object with descriptors of its
        // own the first time: without one left it takes the object for one
        // of an invalid type. That limit shows nothing of the tool.
        if (o.err.find("runtime error: ") != std::string::npos &&
            o.err.find("invalid vptr") != std::string::npos) {
            // Remembered for the end, where it can excuse that no reopening was seen to fail.
            typeChecksFailed = true;
            continue;
        }
        if (o.status == 0) {
            succeeded = true;
            continue;
        }
        // The same status as for an archive that cannot be opened, whichever volume hit the limit.
        EXPECT_EQ(o.status, 4) << limit << "\n" << o.err;
        EXPECT_NE(o.err.find("Too many open files (the limit of open files of this process"),
                  std::string::npos)
            << limit << "\n"
            << o.err;
        EXPECT_EQ(o.err.find("read error"), std::string::npos) << limit << "\n" << o.err;
        // A line of an entry (not of the run): a volume not opened again.
        std::istringstream lines(o.err);
        // Messages about the run as a whole begin with "vekunace: ", those about an entry do not.
        // Both conditions are needed: the prefix rules out the first opening of the archive, the
        // word "again" picks out the reopening.
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("vekunace: ", 0) != 0 &&
                line.find(" again: Too many open files (the limit") != std::string::npos)
                reopened = true;
    }
    EXPECT_TRUE(succeeded);
    // Skips only if UBSan got in the way at some limit; otherwise a missing reopening is a
    // failure. A failure already recorded by the check above is not undone by the skip.
    if (!reopened && typeChecksFailed)
        GTEST_SKIP() << "every limit that stops the run stops UBSan's type checks first";
    EXPECT_TRUE(reopened) << "no limit made the reopening of a volume fail";
}

// l --json: one object a line, read back with a JSON reader; the names as
// they are, control characters included; the unsafe name says why.
TEST(CliJson, ParsesBack) {
    Launch l;
    l.args = {"l", "--json", Work::get().dir + "/odd.ace"};
    const Outcome o = clitest::runProcess(kTool, l);
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<clitest::JsonObject> rows;
    std::size_t start = 0;
    // Cuts the output at each line feed. For "a\nb\n" start goes 0, 2, 4 and ends at the size of
    // the text. The line feed inside the third entry's name must arrive escaped, or its object
    // would be cut in two and fail to parse.
    for (std::size_t nl; (nl = o.out.find('\n', start)) != std::string::npos; start = nl + 1) {
        clitest::JsonObject row;
        ASSERT_TRUE(clitest::parseJsonLine(o.out.substr(start, nl - start), row))
            << o.out.substr(start, nl - start);
        rows.push_back(row);
    }
    // Holds only if the output ends with a line feed, so no unfinished object can trail behind the
    // last line.
    EXPECT_EQ(start, o.out.size());
    // Stops the test here, since the rows are indexed by number below.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].text("name"), "../evil.txt");
    EXPECT_EQ(rows[0].text("unsafe"), "leaves the destination (..)");
    // An entry has either a path to extract to or a reason against it: the unsafe one has a null
    // path, the safe one below a null reason.
    EXPECT_TRUE(rows[0].isNull("path"));
    EXPECT_TRUE(rows[1].isNull("unsafe"));
    EXPECT_EQ(rows[1].text("path"), "ok.txt");
    EXPECT_EQ(rows[1].text("name"), "ok.txt");
    EXPECT_EQ(rows[1].number("size"), 2);
    // Compared after parsing, so the name must come back with a real line feed and not with the ^J
    // that the plain listing shows.
    EXPECT_EQ(rows[2].text("name"), "line\nbreak.txt");
    for (const auto& r : rows) {
        // Matches the whole string: always eight digits, in lower case, so a small checksum needs
        // its leading zeros.
        EXPECT_TRUE(std::regex_match(r.text("crc32"), std::regex("[0-9a-f]{8}")))
            << r.text("crc32");
        // Checks the form alone, not the time itself.
        EXPECT_TRUE(std::regex_match(
            r.text("mtime"), std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z")))
            << r.text("mtime");
        EXPECT_FALSE(r.boolean("directory"));
        EXPECT_FALSE(r.boolean("encrypted"));
        EXPECT_EQ(r.number("volume"), 0);
        EXPECT_EQ(r.number("attributes"), 0x20);
    }
    // The encrypted flag and the archive comment, which goes to stderr.
    l.args = {"l", "--json", kFixtures + "/v2/passwd2.ace"};
    const Outcome enc = clitest::runProcess(kTool, l);
    clitest::JsonObject row;
    // Reads only the first line. No password is passed, as listing an encrypted entry does not
    // need one.
    ASSERT_TRUE(clitest::parseJsonLine(enc.out.substr(0, enc.out.find('\n')), row)) << enc.out;
    EXPECT_TRUE(row.boolean("encrypted"));
    EXPECT_EQ(row.text("crc32"), "e1319f54");
    EXPECT_EQ(row.number("size"), 15859);
    // Kept off standard output so that every line there can be read as JSON.
    EXPECT_NE(enc.err.find("main comm"), std::string::npos) << enc.err;
}

}  // namespace
