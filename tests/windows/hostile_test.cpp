// Hostile entry names extracted on Windows: every one is refused or lands
// below the destination under the name the listing gives, and nothing is
// ever written beside it, through a device, a stream, a short alias or a
// reparse point.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "testarchive.h"
#include "unace.h"

namespace fs = std::filesystem;

namespace {

struct Hostile {
    const char* label;
    std::string stored;
};

const Hostile kNames[] = {
    {"drive_root", "C:\\Windows\\evil.dll"},
    {"root_drive", "\\C:\\Windows\\evil.dll"},
    {"slash_drive", "/D:/z.txt"},
    {"drive_relative", "C:x.txt"},
    {"unc", "\\\\srv\\share\\y.txt"},
    {"long_prefix", "\\\\?\\C:\\x.txt"},
    {"device_prefix", "\\\\.\\COM1"},
    {"parent", "..\\x.txt"},
    {"parent_inside", "a/../../x.txt"},
    {"con", "CON"},
    {"nul_ext", "nul.txt"},
    {"com1_folder", "a/COM1/b.txt"},
    {"lpt9", "lpt9.log"},
    {"conin", "CONIN$"},
    {"conout_ext", "conout$.txt"},
    {"aux_upper", "AUX.TAR.GZ"},
    {"trailing_dot", "a."},
    {"trailing_blank", "b "},
    {"dot_folder", "c./d.txt"},
    {"stream", "e.txt:evil"},
    {"stream_folder", "f:g/h.txt"},
    {"star", "i*.txt"},
    {"both_separators", "j\\k/l.txt"},
    {"control", "m\x01.txt"},
};

std::string narrow(const fs::path& p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

// Everything below `root`, as relative generic paths.
std::vector<std::string> tree(const fs::path& root) {
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it)
        out.push_back(it->path().lexically_relative(root).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

struct Outcome {
    int32_t code = 0;
    std::string extractName;  // as listed; empty when refused
    std::string problem;
};

// Extracts the archive's single entry into dest with the classic call.
Outcome extractOne(const std::string& archive, const fs::path& dest) {
    ArchiveOpenRecord o{};
    o.ArchiveName = const_cast<char*>(archive.c_str());
    o.OpenMode = ACE_OPEN_EXTRACT;
    ACEHandle h = ACEOpenArchive(&o);
    Outcome out;
    if (o.OpenResult != ACE_OK) {
        out.code = o.OpenResult;
        ACECloseArchive(h);
        return out;
    }
    ACEEntryInfo info{};
    EXPECT_EQ(ACEReadEntryEx(h, &info), ACE_OK);
    if (info.ExtractName) out.extractName = info.ExtractName;
    if (info.NameProblem) out.problem = info.NameProblem;
    const std::string d = narrow(dest);
    out.code = ACEProcessFile(h, ACE_OP_EXTRACT, d.c_str());
    ACECloseArchive(h);
    return out;
}

// Extracts every entry of the archive into dest with the classic calls:
// the result of each, or the open's alone.
std::vector<int32_t> extractAll(const std::string& archive, const fs::path& dest,
                                int32_t op = ACE_OP_EXTRACT) {
    ArchiveOpenRecord o{};
    o.ArchiveName = const_cast<char*>(archive.c_str());
    o.OpenMode = ACE_OPEN_EXTRACT;
    ACEHandle h = ACEOpenArchive(&o);
    std::vector<int32_t> codes;
    if (o.OpenResult != ACE_OK) codes.push_back(o.OpenResult);
    EntryHeaderRecord e{};
    const std::string d = narrow(dest);
    while (o.OpenResult == ACE_OK && ACEReadHeader(h, &e) == ACE_OK)
        codes.push_back(ACEProcessFile(h, op, d.c_str()));
    ACECloseArchive(h);
    return codes;
}

class HostileNames : public ::testing::TestWithParam<Hostile> {
protected:
    void SetUp() override {
        root = testace::makeTempDir();
        dest = root / "dest";
        fs::create_directory(dest);
        archive = narrow(root / "x.ace");
    }
    void TearDown() override { testace::removeTree(narrow(root)); }
    fs::path root, dest;
    std::string archive;
};

TEST_P(HostileNames, RefusedOrBelowTheDestinationAsListed) {
    testace::writeFile(archive, testace::buildArchive({{GetParam().stored, "payload"}}));
    const Outcome r = extractOne(archive, dest);
    if (r.code == ACE_OK) {
        ASSERT_FALSE(r.extractName.empty());
        EXPECT_TRUE(r.problem.empty());
        EXPECT_TRUE(fs::is_regular_file(
            dest / fs::path(std::u8string(r.extractName.begin(), r.extractName.end()))))
            << r.extractName;
    } else {
        EXPECT_EQ(r.code, ACE_ERR_UNSAFE_NAME) << r.extractName;
        EXPECT_TRUE(r.extractName.empty());
        EXPECT_FALSE(r.problem.empty());
        EXPECT_EQ(tree(dest), std::vector<std::string>{});
    }
    // Beside the destination only the archive, whatever happened.
    EXPECT_EQ(tree(root).front(), "dest");
    for (const std::string& p : tree(root))
        EXPECT_TRUE(p == "x.ace" || p.rfind("dest", 0) == 0) << p;
}

INSTANTIATE_TEST_SUITE_P(Table, HostileNames, ::testing::ValuesIn(kNames),
                         vektest::NamedBy<&Hostile::label>());

class Destinations : public HostileNames {};

// A link inside the destination (a junction, a symbolic link) is never
// written through. Where the system cannot make one (Wine answers
// CreateSymbolicLinkW without making anything), the test's script has made
// a symbolic link dest/j -> outside in VEK_LINKED_ROOT beforehand.
TEST_F(Destinations, LinkIsNotFollowed) {
    fs::path base = root;
    const std::wstring link = (dest / "j").wstring();
    ::CreateSymbolicLinkW(
        link.c_str(), (root / "outside").wstring().c_str(),
        SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    fs::create_directory(root / "outside");
    if (::GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const char* linked = std::getenv("VEK_LINKED_ROOT");
        if (!linked) GTEST_SKIP() << "no way to make a link here";
        base = fs::path(linked);
    }
    testace::writeFile(archive, testace::buildArchive({{"j\\x.txt", "payload"}}));
    EXPECT_EQ(extractOne(archive, base / "dest").code, ACE_ERR_UNSAFE_NAME);
    EXPECT_TRUE(fs::is_empty(base / "outside"));
}

// A folder reached through its 8.3 alias would be another folder than the
// one named: refused.
TEST_F(Destinations, ShortAliasOfAFolderIsRefused) {
    fs::create_directory(dest / "Program Files");
    wchar_t shortName[MAX_PATH] = {0};
    const std::wstring full = (dest / "Program Files").wstring();
    const DWORD n = ::GetShortPathNameW(full.c_str(), shortName, MAX_PATH);
    const std::wstring alias = fs::path(std::wstring(shortName, n)).filename().wstring();
    if (n == 0 || alias == L"Program Files") GTEST_SKIP() << "no short names on this file system";
    testace::writeFile(archive,
                       testace::buildArchive({{narrow(fs::path(alias)) + "\\x.txt", "payload"}}));
    EXPECT_EQ(extractOne(archive, dest).code, ACE_ERR_UNSAFE_NAME);
    EXPECT_TRUE(fs::is_empty(dest / "Program Files"));
}

// Names that differ only in case are one file on Windows: the second is an
// existing target, replaced only when asked.
TEST_F(Destinations, CaseTwinIsAnExistingTarget) {
    testace::writeFile(archive,
                       testace::buildArchive({{"Readme.txt", "first"}, {"README.TXT", "second"}}));
    EXPECT_EQ(extractAll(archive, dest), (std::vector<int32_t>{ACE_OK, ACE_ERR_EXISTS}));
    EXPECT_EQ(testace::readFile(narrow(dest / "readme.txt")), "first");
    EXPECT_EQ(tree(dest).size(), 1u);
}

// Files get the stored DOS attributes, and nothing of their hidden
// temporary file; a replaced file keeps its own, read-only included.
TEST_F(Destinations, AttributesAreTheStoredOnes) {
    constexpr DWORD kShown =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    const struct {
        const char* name;
        std::uint32_t stored;
    } kFiles[] = {{"plain.txt", 0x20},
                  {"readonly.txt", 0x21},
                  {"hidden.txt", 0x22},
                  {"system.txt", 0x24},
                  {"both.txt", 0x23}};
    std::vector<testace::StoredEntry> entries;
    for (const auto& f : kFiles) entries.push_back({f.name, "payload", f.stored});
    testace::writeFile(archive, testace::buildArchive(entries));
    EXPECT_EQ(extractAll(archive, dest), std::vector<int32_t>(std::size(kFiles), ACE_OK));
    for (const auto& f : kFiles) {
        const DWORD got = ::GetFileAttributesW((dest / f.name).wstring().c_str());
        ASSERT_NE(got, INVALID_FILE_ATTRIBUTES) << f.name;
        EXPECT_EQ(got & kShown, f.stored & kShown) << f.name;
        EXPECT_EQ(testace::readFile(narrow(dest / f.name)), "payload") << f.name;
    }
    EXPECT_EQ(tree(dest).size(), std::size(kFiles));

    // Over a read-only file of the user's, when asked to replace.
    const std::wstring old = (dest / "kept.txt").wstring();
    testace::writeFile(narrow(dest / "kept.txt"), "old");
    ASSERT_TRUE(::SetFileAttributesW(old.c_str(), FILE_ATTRIBUTE_READONLY));
    testace::writeFile(archive, testace::buildArchive({{"kept.txt", "new", 0x20}}));
    EXPECT_EQ(extractAll(archive, dest, ACE_OP_EXTRACT_REPLACE), std::vector<int32_t>{ACE_OK});
    EXPECT_EQ(testace::readFile(narrow(dest / "kept.txt")), "new");
    EXPECT_EQ(::GetFileAttributesW(old.c_str()) & kShown, DWORD{FILE_ATTRIBUTE_READONLY});
    EXPECT_EQ(tree(dest).size(), std::size(kFiles) + 1);
}

// The traversal fixtures write nothing outside the destination.
TEST_F(Destinations, TraversalFixturesStayInside) {
    for (const char* name : {"dirtraversal1.ace", "dirtraversal2.ace", "out_of_bounds.ace"}) {
        extractAll(std::string(VEK_FIXTURES_DIR) + "/ace/v1/" + name, dest);
        for (const std::string& p : tree(root))
            EXPECT_TRUE(p == "x.ace" || p.rfind("dest", 0) == 0) << name << ": " << p;
    }
}

}  // namespace
