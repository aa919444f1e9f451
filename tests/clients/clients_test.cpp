// `unace` run as the archive managers, file managers and unpackers run it,
// its output read back with each caller's own parsing rules: Midnight
// Commander's awk line, GNOME Archive Manager's split into five fields and
// a rest, Double Commander's fixed columns. What they read is compared
// with the entries as the library reports them, and what extraction leaves
// with the fixtures' checksum lists.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "acewriter/acewriter.h"
#include "md5.h"
#include "process.h"
#include "testarchive.h"
#include "unace.h"

namespace {

namespace fs = std::filesystem;
using clitest::Launch;
using clitest::Outcome;

const std::string kUnace = UNACE_CLASSIC_BIN;
const std::string kFixtures = UNACE_FIXTURES;

// ---------------------------------------------------------------------------
// What the library says an archive holds.

struct Entry {
    std::string name;
    std::string date, time;  // DD.MM.YY, HH:MM from the stored DOS time
    unsigned year = 0;       // four digits
    uint64_t size = 0, packed = 0;
    bool directory = false;
};

std::string two(unsigned v) { return {char('0' + v / 10 % 10), char('0' + v % 10)}; }

// False when the archive does not open or its walk ends in an error.
bool libraryEntries(const std::string& path, std::vector<Entry>& out) {
    ArchiveOpenRecord rec{};
    rec.ArchiveName = path.c_str();
    rec.OpenMode = ACE_OPEN_LIST;
    const ACEHandle h = ACEOpenArchive(&rec);
    if (rec.OpenResult != ACE_OK) return false;
    ACEEntryInfo info{};
    int32_t code;
    while ((code = ACEReadEntryEx(h, &info)) == ACE_OK) {
        Entry e;
        e.name = info.Name;
        const uint32_t t = info.FileTime;
        e.year = ((t >> 25) & 0x7F) + 1980;
        e.date = two((t >> 16) & 0x1F) + "." + two((t >> 21) & 0x0F) + "." + two(e.year % 100);
        e.time = two((t >> 11) & 0x1F) + ":" + two((t >> 5) & 0x3F);
        e.size = info.UnpackedSize;
        e.packed = info.PackedSize;
        e.directory = info.Flags & ACE_ENTRY_DIRECTORY;
        out.push_back(e);
        ACEProcessFile(h, ACE_OP_SKIP, nullptr);
    }
    ACECloseArchive(h);
    return code == ACE_END_ARCHIVE;
}

// ---------------------------------------------------------------------------
// The three parsers, each as its program does it.

struct Read {
    std::string date, time, size, name;
    unsigned year = 0;  // as the caller turns the two digits into four
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// awk's default field split: runs of blanks and tabs, leading ones dropped.
std::vector<std::string> awkFields(const std::string& line) {
    std::vector<std::string> f;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i == line.size()) break;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        f.push_back(line.substr(start, i - start));
    }
    return f;
}

unsigned fullYear(const std::string& yy, unsigned above) {
    const unsigned y = static_cast<unsigned>(std::stoul(yy));
    return y > above ? 1900 + y : 2000 + y;
}

// mc's extfs script uace: every line holding '%'; $1 the date (its year
// above 50 is 19xx), $2 the time, $4 the size, $6 the name.
std::vector<Read> parseMc(const std::string& listing) {
    std::vector<Read> out;
    for (const std::string& line : lines(listing)) {
        if (line.find('%') == std::string::npos) continue;
        const std::vector<std::string> f = awkFields(line);
        Read r;
        r.date = f.size() > 0 ? f[0] : "";
        r.time = f.size() > 1 ? f[1] : "";
        r.size = f.size() > 3 ? f[3] : "";
        r.name = f.size() > 5 ? f[5] : "";
        r.year = r.date.size() == 8 ? fullYear(r.date.substr(6), 50) : 0;
        out.push_back(r);
    }
    return out;
}

// file-roller: nothing until a line beginning with UNACE (without "public
// version"), nothing until one beginning with "  Date"; then every line of
// five or more blank-separated fields is an entry: date, time, packed,
// size, ratio, and the rest of the line from the sixth field on is the
// name. A year above 75 is 19xx.
std::vector<Read> parseFileRoller(const std::string& listing, bool& sawStart) {
    std::vector<Read> out;
    bool unace = false, started = false;
    for (const std::string& line : lines(listing)) {
        if (!unace) {
            unace = line.rfind("UNACE", 0) == 0 && line.find("public version") == std::string::npos;
            continue;
        }
        if (!started) {
            started = line.rfind("  Date", 0) == 0;
            continue;
        }
        const std::vector<std::string> f = awkFields(line);
        if (f.size() < 5) continue;
        // The name: past five fields and the blanks after them.
        std::size_t i = 0;
        for (int k = 0; k < 5; ++k) {
            while (i < line.size() && line[i] == ' ') ++i;
            while (i < line.size() && line[i] != ' ') ++i;
        }
        while (i < line.size() && line[i] == ' ') ++i;
        Read r{f[0], f[1], f[3], line.substr(i), 0};
        r.year = r.date.size() == 8 ? fullYear(r.date.substr(6), 75) : 0;
        out.push_back(r);
    }
    sawStart = unace && started;
    return out;
}

std::string trimmed(const std::string& s) {
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Double Commander's multiarc.ini for ACE: from the line after "  Date" to
// the one beginning "listed:", the fields at fixed columns
// (dd.tt.yy hh:mm ppppppppppp zzzzzzzzz        nnnn...).
std::vector<Read> parseDoubleCommander(const std::string& listing, bool& sawEnd) {
    std::vector<Read> out;
    bool started = false;
    sawEnd = false;
    for (const std::string& line : lines(listing)) {
        if (!started) {
            started = line.rfind("  Date", 0) == 0;
            continue;
        }
        if (line.rfind("listed:", 0) == 0) {
            sawEnd = true;
            break;
        }
        auto at = [&](std::size_t from, std::size_t n) {
            return from < line.size() ? line.substr(from, n) : std::string();
        };
        Read r{at(0, 8), at(9, 5), trimmed(at(27, 9)), at(44, std::string::npos), 0};
        r.year = r.date.size() == 8 ? fullYear(r.date.substr(6), 70) : 0;
        out.push_back(r);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Archives: the shared fixtures and two of our own.

struct Archive {
    std::string path;  // below the fixtures, or below the work folder with '+'
    std::string md5;   // checksum list of the contents, "" when nothing extracts
    std::string password;
};

const std::vector<Archive>& archives() {
    static const std::vector<Archive> list = {
        {"v1/ALCHT.ACE", "v1/ALCHT.ACE.md5", ""},
        {"v1/Patch.ace", "v1/Patch.ace.md5", ""},
        {"v1/trps.ace", "v1/trps.ace.md5", ""},
        {"v1/ZGFX2.ace", "v1/ZGFX2.ace.md5", ""},
        {"v1/onefile.ace", "v1/onefile.ace.md5", ""},
        {"v1/zdir.ace", "v1/zdir.ace.md5", ""},
        {"v1/multivolume.ace", "v1/multivolume.ace.md5", ""},
        {"v1/passwd.ace", "", "1234"},
        {"v2/dir2.ace", "v2/dir2.ace.md5", ""},
        {"v2/passwd2.ace", "v2/passwd2.ace.md5", "1234"},
        {"v1/dirtraversal1.ace", "", ""},
        {"v1/dirtraversal2.ace", "", ""},
        {"v1/out_of_bounds.ace", "", ""},
        {"+names.ace", "+names.ace.md5", ""},
    };
    return list;
}

// The work folder with the archive of names the fixtures lack: blanks, a
// name in the same folder twice at different depths, a control character,
// comment lines that look like the header and an entry.
class Work {
public:
    static Work& get() {
        static Work w;
        return w;
    }
    std::string dir;
    ~Work() { testace::removeTree(dir); }

private:
    Work() {
        dir = testace::makeTempDir();
        acewriter::EntryOptions o;
        acewriter::Archive a;
        a.setComment("  Date     Time\r\n01.01.99 00:00 1 1 50 fake\r\n");
        const std::map<std::string, std::string> files = {
            {"read me.txt", "top"},
            {"docs/read me.txt", "deeper"},
            {"docs/two  blanks.txt", "two"},
            {"tab\there.txt", "tab"},
        };
        a.addDirectory("docs", o);
        acewriter::EntryOptions old = o;
        old.dosTime = (19u << 25) | (7u << 21) | (4u << 16) | (23u << 11) | (59u << 5);  // 1999
        std::ofstream md5(dir + "/names.ace.md5");
        for (const auto& [name, text] : files) {
            std::string stored = name;
            std::replace(stored.begin(), stored.end(), '/', '\\');
            acewriter::EntryOptions e = name == "read me.txt" ? old : o;
            e.rawName = name.find('\t') != std::string::npos;
            a.addFile(stored, text, e);
            md5 << testace::md5Hex(text) << "  " << name << "\n";
        }
        a.write(dir + "/names.ace");
    }
};

std::string resolve(const std::string& p) {
    return p[0] == '+' ? Work::get().dir + "/" + p.substr(1) : kFixtures + "/" + p;
}

struct Md5Line {
    std::string sum, name;
};

std::vector<Md5Line> md5List(const Archive& a) {
    std::vector<Md5Line> out;
    std::ifstream in(resolve(a.md5));
    for (std::string line; std::getline(in, line);)
        if (line.size() > 34) out.push_back({line.substr(0, 32), line.substr(34)});
    return out;
}

// Files (not folders) below `dir`, relative.
std::set<std::string> filesBelow(const std::string& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (!e.is_directory()) out.insert(fs::relative(e.path(), dir).generic_string());
    return out;
}

// The folder holds exactly the files of `want`, with their checksums.
void expectExactly(const std::string& dir, const std::vector<Md5Line>& want) {
    std::set<std::string> names;
    for (const Md5Line& m : want) {
        names.insert(m.name);
        EXPECT_EQ(testace::md5Hex(testace::readFile(dir + "/" + m.name)), m.sum) << m.name;
    }
    EXPECT_EQ(filesBelow(dir), names);
}

Outcome unace(const std::vector<std::string>& args, const std::string& cwd = "",
              const std::string& stdinText = "") {
    Launch l;
    l.args = args;
    l.cwd = cwd;
    l.stdinText = stdinText;
    return clitest::runProcess(kUnace, l);
}

class Scratch {
public:
    Scratch() : dir(testace::makeTempDir()) {}
    ~Scratch() { testace::removeTree(dir); }
    std::string dir;
};

bool haveFixtures() { return fs::is_directory(kFixtures); }

// ---------------------------------------------------------------------------
// The listing through each parser, on every archive.

struct Caller {
    const char* name;
    const char* command;  // l or v, as the caller runs it
};

const Caller kCallers[] = {{"mc", "l"}, {"file_roller", "v"}, {"double_commander", "v"}};

struct ListCase {
    std::string id;
    Archive archive;
    Caller caller;
};

std::vector<ListCase> listCases() {
    std::vector<ListCase> out;
    for (const Archive& a : archives())
        for (const Caller& c : kCallers) out.push_back({std::string(c.name) + "_" + a.path, a, c});
    return out;
}

class Listing : public ::testing::TestWithParam<ListCase> {};

TEST_P(Listing, EveryEntryReadsBackAsTheLibraryHasIt) {
    const ListCase& c = GetParam();
    if (c.archive.path[0] != '+' && !haveFixtures()) GTEST_SKIP() << "no fixtures";
    std::vector<Entry> entries;
    const bool readable = libraryEntries(resolve(c.archive.path), entries);
    std::vector<std::string> args = {c.caller.command};
    if (c.caller.name != std::string("mc")) args.push_back("-y");
    args.push_back(resolve(c.archive.path));
    const Outcome r = unace(args);
    // A broken archive fails; its listing holds what was read before.
    EXPECT_EQ(r.status == 0, readable) << r.err;
    std::vector<Read> got;
    const std::string caller = c.caller.name;
    if (caller == "mc") {
        got = parseMc(r.out);
    } else if (caller == "file_roller") {
        bool started = false;
        got = parseFileRoller(r.out, started);
        EXPECT_TRUE(started || !readable) << r.out;
    } else {
        bool ended = false;
        got = parseDoubleCommander(r.out, ended);
        EXPECT_TRUE(ended || !readable) << r.out;
    }
    ASSERT_EQ(got.size(), entries.size()) << r.out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const Read& g = got[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(g.date, e.date);
        EXPECT_EQ(g.year, e.year);
        EXPECT_EQ(g.time, e.time);
        EXPECT_EQ(g.size, std::to_string(e.size));
        std::string want = e.name;
        for (std::size_t k = 0; k < want.size(); ++k)  // as the native listing escapes
            if (static_cast<unsigned char>(want[k]) < 0x20)
                want.replace(k, 1, std::string("^") + char(want[k] + 0x40));
        // mc reads the name up to its first blank: its own limit.
        if (caller == "mc") want = awkFields(want).empty() ? "" : awkFields(want)[0];
        EXPECT_EQ(g.name, want);
    }
}

INSTANTIATE_TEST_SUITE_P(Callers, Listing, ::testing::ValuesIn(listCases()),
                         vektest::NamedBy<&ListCase::id>());

// Double Commander's columns hold the packed size too, right-aligned.
TEST(ListingColumns, PackedSizeAndNameAtTheirColumns) {
    if (!haveFixtures()) GTEST_SKIP() << "no fixtures";
    std::vector<Entry> entries;
    ASSERT_TRUE(libraryEntries(kFixtures + "/v2/dir2.ace", entries));
    const Outcome r = unace({"v", "-y", kFixtures + "/v2/dir2.ace"});
    std::size_t i = 0;
    bool started = false;
    for (const std::string& line : lines(r.out)) {
        if (!started) {
            started = line.rfind("  Date", 0) == 0;
            continue;
        }
        if (line.rfind("listed:", 0) == 0) {
            EXPECT_LE(awkFields(line).size(), 4u) << line;
            break;
        }
        ASSERT_LT(i, entries.size());
        ASSERT_GE(line.size(), 45u) << line;
        EXPECT_EQ(trimmed(line.substr(15, 11)), std::to_string(entries[i].packed)) << line;
        EXPECT_EQ(line[26], ' ') << line;
        EXPECT_NE(line.substr(36, 8).find('%'), std::string::npos) << line;
        EXPECT_EQ(line[43], ' ') << line;
        EXPECT_EQ(line.substr(44), entries[i].name) << line;
        ++i;
    }
    EXPECT_EQ(i, entries.size());
}

TEST(ListingOptions, LastComponentsWithFfMinusAndNoCommentWithCMinus) {
    const std::string path = resolve("+names.ace");
    const Outcome full = unace({"l", path});
    EXPECT_NE(full.out.find("\n    01.01.99 00:00 1 1 50 fake\n"), std::string::npos) << full.out;
    const Outcome bare = unace({"l", "-f-", path, "-c-"});
    EXPECT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(bare.out.find("fake"), std::string::npos) << bare.out;
    bool ended = false;
    std::multiset<std::string> names;
    for (const Read& r : parseDoubleCommander(bare.out, ended)) names.insert(r.name);
    EXPECT_EQ(names, (std::multiset<std::string>{"docs", "read me.txt", "read me.txt",
                                                 "two  blanks.txt", "tab^Ihere.txt"}));
}

// ---------------------------------------------------------------------------
// Extraction as the callers run it.

std::vector<Archive> extractable() {
    std::vector<Archive> out;
    for (const Archive& a : archives())
        if (!a.md5.empty()) out.push_back(a);
    return out;
}

class Extract : public ::testing::TestWithParam<Archive> {
protected:
    void SetUp() override {
        if (GetParam().path[0] != '+' && !haveFixtures()) GTEST_SKIP() << "no fixtures";
    }
    std::vector<std::string> passwordSwitch() const {
        if (GetParam().password.empty()) return {};
        return {"-p" + GetParam().password};
    }
};

// patool and the sandboxes: x ARCHIVE DIR/, the folder made when missing.
TEST_P(Extract, IntoAFolderEndingWithASlash) {
    Scratch s;
    std::vector<std::string> args = {"x"};
    for (const std::string& p : passwordSwitch()) args.push_back(p);
    args.push_back(resolve(GetParam().path));
    args.push_back(s.dir + "/out/deeper/");
    const Outcome r = unace(args);
    EXPECT_EQ(r.status, 0) << r.err;
    expectExactly(s.dir + "/out/deeper", md5List(GetParam()));
}

// mc's copyout: x ARCHIVE NAME in an empty folder gives that file alone.
TEST_P(Extract, OneNameGivesThatFileAlone) {
    const std::vector<Md5Line> all = md5List(GetParam());
    ASSERT_FALSE(all.empty());
    // The first, the middle and the last of the list.
    for (std::size_t k : {std::size_t{0}, all.size() / 2, all.size() - 1}) {
        Scratch s;
        std::vector<std::string> args = {"x"};
        for (const std::string& p : passwordSwitch()) args.push_back(p);
        args.push_back(resolve(GetParam().path));
        args.push_back(all[k].name);
        const Outcome r = unace(args, s.dir);
        EXPECT_EQ(r.status, 0) << all[k].name << ": " << r.err;
        expectExactly(s.dir, {all[k]});
    }
}

// Double Commander: working folder = destination, x -y ARCHIVE @LISTFILE,
// names with blanks in double quotes, others plain.
TEST_P(Extract, NamesFromAListFile) {
    const std::vector<Md5Line> all = md5List(GetParam());
    std::vector<Md5Line> want;
    for (std::size_t k = 0; k < all.size(); k += 2) want.push_back(all[k]);
    Scratch s;
    {
        std::ofstream list(s.dir + "/names.lst", std::ios::binary);
        for (std::size_t k = 0; k < want.size(); ++k) {
            const bool quote = k % 2 == 1 || want[k].name.find(' ') != std::string::npos;
            list << (quote ? "\"" + want[k].name + "\"" : want[k].name) << (k % 3 ? "\r\n" : "\n");
        }
    }
    fs::create_directory(s.dir + "/dest");
    std::vector<std::string> args = {"x", "-y"};
    for (const std::string& p : passwordSwitch()) args.push_back(p);
    args.push_back(resolve(GetParam().path));
    args.push_back("@" + s.dir + "/names.lst");
    const Outcome r = unace(args, s.dir + "/dest");
    EXPECT_EQ(r.status, 0) << r.err;
    expectExactly(s.dir + "/dest", want);
}

// e: every file in one folder under its last name component; of files
// that share it, the first extracted stays (nobody answers the question).
TEST_P(Extract, WithoutPaths) {
    std::map<std::string, std::set<std::string>> sums;  // last component -> checksums
    for (const Md5Line& m : md5List(GetParam()))
        sums[fs::path(m.name).filename().string()].insert(m.sum);
    Scratch s;
    std::vector<std::string> args = {"e"};
    for (const std::string& p : passwordSwitch()) args.push_back(p);
    args.push_back(resolve(GetParam().path));
    const Outcome r = unace(args, s.dir);
    EXPECT_EQ(r.status, 0) << r.err;
    std::set<std::string> want;
    for (const auto& [base, candidates] : sums) {
        want.insert(base);
        EXPECT_EQ(candidates.count(testace::md5Hex(testace::readFile(s.dir + "/" + base))), 1u)
            << base;
    }
    EXPECT_EQ(filesBelow(s.dir), want);
}

INSTANTIATE_TEST_SUITE_P(Archives, Extract, ::testing::ValuesIn(extractable()),
                         vektest::NamedBy<&Archive::path>());

// ---------------------------------------------------------------------------
// Questions, passwords, switches: nobody at the terminal.

struct AnswerCase {
    std::string id;
    std::vector<std::string> switches;  // put after the archive
    std::string stdinText;              // never read
    bool replaced;                      // the existing file holds the archive's bytes after it
};

class Existing : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Existing, AnsweredBySwitchesOnly) {
    const AnswerCase& c = GetParam();
    const std::string archive = resolve("+names.ace");
    Scratch s;
    testace::writeFile(s.dir + "/read me.txt", "mine");
    std::vector<std::string> args = {"x", archive};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    args.push_back("read me.txt");
    const Outcome r = unace(args, s.dir, c.stdinText);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testace::readFile(s.dir + "/read me.txt"), c.replaced ? "top" : "mine");
    if (!c.replaced) {
        EXPECT_NE((r.out + r.err).find("kept"), std::string::npos) << r.out << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Switches, Existing,
                         ::testing::Values(AnswerCase{"none", {}, "", false},
                                           AnswerCase{"none_yes_on_input", {}, "y\nA\n", false},
                                           AnswerCase{"y", {"-y"}, "", true},
                                           AnswerCase{"o", {"-o"}, "", true},
                                           AnswerCase{"o_minus", {"-o-"}, "", false},
                                           AnswerCase{"o_minus_y_last", {"-o-", "-y"}, "", true}),
                         vektest::NamedBy<&AnswerCase::id>());

struct PasswordCase {
    std::string id;
    std::vector<std::string> args;  // {ARCHIVE} stands for the archive
    bool extracts;
};

class Password : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(Password, GivenOrAnError) {
    if (!haveFixtures()) GTEST_SKIP() << "no fixtures";
    const Archive& a = archives()[9];  // v2/passwd2.ace
    Scratch s;
    std::vector<std::string> args;
    for (const std::string& x : GetParam().args)
        args.push_back(x == "{ARCHIVE}" ? resolve(a.path) : x);
    const Outcome r = unace(args, s.dir, "1234\n");
    if (GetParam().extracts) {
        EXPECT_EQ(r.status, 0) << r.err;
        expectExactly(s.dir, md5List(a));
    } else {
        EXPECT_NE(r.status, 0);
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(filesBelow(s.dir).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Switches, Password,
    ::testing::Values(PasswordCase{"before", {"x", "-p1234", "{ARCHIVE}"}, true},
                      PasswordCase{"after", {"x", "{ARCHIVE}", "-p1234"}, true},
                      PasswordCase{"wrong", {"x", "-p4321", "{ARCHIVE}"}, false},
                      PasswordCase{"missing_not_read_from_input", {"x", "{ARCHIVE}"}, false},
                      PasswordCase{"test_wrong", {"t", "-pxx", "{ARCHIVE}"}, false}),
    vektest::NamedBy<&PasswordCase::id>());

struct UsageCase {
    std::string id;
    std::vector<std::string> args;
};

class Usage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(Usage, OneLineAndStatus2) {
    const Outcome r = unace(GetParam().args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Usage,
    ::testing::Values(UsageCase{"unknown_switch", {"x", "-q", "a.ace"}},
                      UsageCase{"unknown_switch_after", {"l", "a.ace", "-zz"}},
                      UsageCase{"native_long_option", {"x", "--output=d", "a.ace"}},
                      UsageCase{"unknown_command", {"c", "a.ace", "b.tar"}},
                      UsageCase{"no_archive", {"t", "-y"}},
                      UsageCase{"two_destinations", {"x", "a.ace", "d1/", "d2/"}},
                      UsageCase{"missing_list_file", {"x", "a.ace", "@/nonexistent/list"}}),
    vektest::NamedBy<&UsageCase::id>());

// Test as file-roller and Double Commander run it: the status tells.
TEST(Test, StatusTellsGoodFromBroken) {
    if (!haveFixtures()) GTEST_SKIP() << "no fixtures";
    EXPECT_EQ(unace({"t", "-y", kFixtures + "/v1/ZGFX2.ace"}).status, 0);
    EXPECT_EQ(unace({"t", "-y", kFixtures + "/v1/multivolume.ace"}).status, 0);
    EXPECT_NE(unace({"t", "-y", kFixtures + "/v1/out_of_bounds.ace"}).status, 0);
    EXPECT_NE(unace({"t", "-y", kFixtures + "/v1/passwd.ace", "-p1234"}).status, 0);
}

}  // namespace
