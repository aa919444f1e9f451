// Every real archive of the shared fixtures, listed, tested and extracted;
// the extracted tree must be exactly what the checksum lists describe.
#include <gtest/gtest.h>

#include "Fixtures.h"

#include "CaseNames.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "md5.h"
#include "testarchive.h"
#include "walk.h"

namespace {

using namespace testace;

// Runs whole archives from the fixtures folder through walkArchive and judges the result by its
// codes and by the tree on disk. Archives in kGood are walked three times, to list, to test and to
// extract, and the extracted tree is compared with the map that expectedTree builds from the lists
// beside the archive. Archives in kRefused are extracted once and must give the tabled codes while
// leaving the destination empty.
struct Fixture {
    const char* archive;  // below fixtures/ace
    const char* password;
    bool hasComment;
    size_t volumes;  // distinct volumes reported by the listing
};

// Archives whose every entry extracts to its listed checksum.
const Fixture kGood[] = {
    {"v1/ALCHT.ACE", nullptr, true, 1},        {"v1/Patch.ace", nullptr, true, 1},
    {"v1/trps.ace", nullptr, false, 1},        {"v1/ZGFX2.ace", nullptr, false, 1},
    {"v1/onefile.ace", nullptr, false, 1},     {"v1/zdir.ace", nullptr, false, 1},
    {"v1/multivolume.ace", nullptr, false, 3}, {"v2/dir2.ace", nullptr, false, 1},
    {"v2/passwd2.ace", "1234", true, 1},
};

std::string fixture(const std::string& rel) { return std::string(UNACE_FIXTURES) + "/" + rel; }

// path -> md5 from NAME.md5, plus the folders they are in and those of
// NAME.dirs (md5 "").
std::map<std::string, std::string> expectedTree(const std::string& archive) {
    std::map<std::string, std::string> tree;
    // A list that cannot be opened simply yields no lines, so the map then lacks its files and the
    // tree comparison fails if any were extracted.
    std::ifstream md5(archive + ".md5");
    std::string line;
    while (std::getline(md5, line)) {
        // A line holds 32 hex digits, two separator characters, then the name from position 34.
        // Shorter lines are passed over, since substr would throw on a start beyond the end.
        if (line.size() < 34) continue;
        tree[line.substr(34)] = line.substr(0, 32);
    }
    // The names are copied first because the loop below adds folders to the map it would otherwise
    // be walking.
    std::vector<std::string> files;
    for (const auto& [name, sum] : tree) files.push_back(name);
    // Each slash marks the end of a parent: "a/b/c.txt" adds "a" and "a/b".
    for (const std::string& file : files)
        for (auto slash = file.find('/'); slash != std::string::npos;
             slash = file.find('/', slash + 1))
            tree[file.substr(0, slash)] = "";
    // Supplies folders that no file path mentions, such as empty ones.
    std::ifstream dirs(archive + ".dirs");
    while (std::getline(dirs, line))
        if (!line.empty()) tree[line] = "";
    return tree;
}

class GoodFixture : public ::testing::TestWithParam<Fixture> {};

TEST_P(GoodFixture, ListsTestsAndExtractsExactly) {
    VEK_SKIP_WITHOUT_FIXTURES();
    const Fixture& f = GetParam();
    const std::string path = fixture(f.archive);
    const auto expected = expectedTree(path);

    WalkOptions list;
    list.mode = ACE_OPEN_LIST;
    list.operation = ACE_OP_SKIP;
    // No password is given for the listing, so names and comment must be readable without one even
    // for passwd2.ace.
    const WalkResult listed = walkArchive(path, list);
    ASSERT_EQ(listed.openResult, ACE_OK);
    EXPECT_EQ(listed.endCode, ACE_END_ARCHIVE);
    EXPECT_FALSE(listed.names.empty());
    EXPECT_EQ(!listed.comment.empty(), f.hasComment);
    // A volume may be reported more than once, so the set reduces the reports to distinct names
    // before counting.
    EXPECT_EQ(std::set<std::string>(listed.volumes.begin(), listed.volumes.end()).size(),
              f.volumes);
    for (const std::string& name : listed.names)
        EXPECT_EQ(name.find('\\'), std::string::npos) << name;

    WalkOptions test;
    test.password = f.password;
    const WalkResult tested = walkArchive(path, test);
    EXPECT_EQ(tested.endCode, ACE_END_ARCHIVE);
    // Testing must visit the same entries in the same order as listing.
    EXPECT_EQ(tested.names, listed.names);
    for (size_t i = 0; i < tested.codes.size(); ++i)
        EXPECT_EQ(tested.codes[i], ACE_OK) << tested.names[i];

    const std::string dest = makeTempDir();
    WalkOptions extract;
    extract.operation = ACE_OP_EXTRACT;
    extract.dest = dest.c_str();
    extract.password = f.password;
    const WalkResult extracted = walkArchive(path, extract);
    EXPECT_EQ(extracted.endCode, ACE_END_ARCHIVE);
    for (size_t i = 0; i < extracted.codes.size(); ++i)
        EXPECT_EQ(extracted.codes[i], ACE_OK) << extracted.names[i];

    std::vector<std::string> want;
    // The map yields its keys in sorted order, so the vector can be compared with the listing
    // directly. An extra file fails here as much as a missing one.
    for (const auto& [name, sum] : expected) want.push_back(name);
    EXPECT_EQ(listTree(dest), want);
    for (const auto& [name, sum] : expected) {
        const std::string file = dest + "/" + name;
        // An empty checksum marks a folder in the expected tree.
        if (sum.empty()) {
            EXPECT_TRUE(std::filesystem::is_directory(file)) << name;
        } else {
            EXPECT_EQ(md5Hex(readFile(file)), sum) << name;
        }
    }
    removeTree(dest);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GoodFixture, ::testing::ValuesIn(kGood),
                         vektest::NamedBy<&Fixture::archive>());

// Archives that must end in a clean code and write nothing at all.
struct Refused {
    const char* archive;
    const char* password;
    int32_t entryCode;  // code of every entry that is reached, or -1 if none is
    int32_t endCode;
};

// A wrong password is not recognised as such: the data decodes to garbage and ends in ACE_ERR_CRC.
// Without any password the entry gives ACE_ERR_PASSWORD_NEEDED. For the rows with -1 the walk
// breaks off before it yields an entry.
const Refused kRefused[] = {
    // Encrypted, and no password opens it.
    {"v1/passwd.ace", "1234", ACE_ERR_CRC, ACE_END_ARCHIVE},
    {"v1/passwd.ace", nullptr, ACE_ERR_PASSWORD_NEEDED, ACE_END_ARCHIVE},
    {"v2/passwd2.ace", "wrong", ACE_ERR_CRC, ACE_END_ARCHIVE},
    {"v2/passwd2.ace", nullptr, ACE_ERR_PASSWORD_NEEDED, ACE_END_ARCHIVE},
    // Crafted: traversal names behind a malformed file header, garbage.
    {"v1/dirtraversal1.ace", nullptr, -1, ACE_ERR_BROKEN},
    {"v1/dirtraversal2.ace", nullptr, -1, ACE_ERR_BROKEN},
    {"v1/out_of_bounds.ace", nullptr, -1, ACE_ERR_BROKEN},
};

class RefusedFixture : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedFixture, EndsCleanlyAndWritesNothing) {
    VEK_SKIP_WITHOUT_FIXTURES();
    const Refused& f = GetParam();
    const std::string base = makeTempDir();
    // One level below base, so a name that climbs out of dest with a single ".." still lands where
    // the listing of base sees it.
    const std::string dest = base + "/dest";
    std::filesystem::create_directory(dest);
    const auto cwd = std::filesystem::current_path();
    // The working directory belongs to the whole process. While it is changed, the archive is
    // opened through fixture(), so UNACE_FIXTURES has to be an absolute path.
    std::filesystem::current_path(base);  // a relative write would land here

    WalkOptions o;
    o.operation = ACE_OP_EXTRACT;
    o.dest = dest.c_str();
    o.password = f.password;
    const WalkResult r = walkArchive(fixture(f.archive), o);
    // Restored before the checks, because a failing ASSERT returns at once and would leave later
    // tests in the wrong directory.
    std::filesystem::current_path(cwd);

    if (f.entryCode == -1) {
        EXPECT_TRUE(r.codes.empty());
    } else {
        ASSERT_FALSE(r.codes.empty());
        for (int32_t c : r.codes) EXPECT_EQ(c, f.entryCode);
    }
    EXPECT_EQ(r.endCode, f.endCode);
    EXPECT_EQ(listTree(base), std::vector<std::string>{"dest"});
    // This absolute path lies outside base, so the listing above cannot cover it.
    EXPECT_FALSE(std::filesystem::exists("/tmp/unace-dir-traversal"));
    removeTree(base);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RefusedFixture, ::testing::ValuesIn(kRefused),
                         (vektest::NamedBy<&Refused::archive, true>()));

}  // namespace
