// Extraction to disk: names that must not be written, existing targets,
// failures that must leave nothing behind, attributes, the handle rules.
#include <gtest/gtest.h>

#include "CaseNames.h"

#include <cstring>
#include <csignal>
#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testarchive.h"
#include "walk.h"

namespace fs = std::filesystem;
using namespace testace;

namespace {

// Extracts small archives and compares both the codes and the tree left behind. Each test that
// touches the disk gets a temporary base folder that holds the archives and, in a folder of its
// own, the destination, so a listing of dest_ is not mixed with the archives and one of base_ also
// shows an escape from it. Simple checks go through walkArchive, which gives one code per entry;
// tests that need a second call on an entry, or a look at the record, work the handle themselves.
// Two table-driven suites build on the same fixture.
class Extraction : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = makeTempDir();
        dest_ = base_ + "/dest";
        fs::create_directory(dest_);
    }
    void TearDown() override { removeTree(base_); }

    std::string archive(const std::vector<StoredEntry>& entries) {
        const std::string path = base_ + "/t" + std::to_string(count_++) + ".ace";
        writeFile(path, buildArchive(entries));
        return path;
    }
    WalkResult extract(const std::string& path, int32_t op = ACE_OP_EXTRACT) {
        WalkOptions o;
        o.operation = op;
        o.dest = dest_.c_str();
        return walkArchive(path, o);
    }

    std::string base_, dest_;
    int count_ = 0;
};

struct UnsafeCase {
    const char* name;
    const char* symlinkIn;  // a link dest/<symlinkIn> -> base/outside, or null
};

class UnsafeNames : public Extraction, public ::testing::WithParamInterface<UnsafeCase> {};

TEST_P(UnsafeNames, AreRefusedAndNothingIsWritten) {
    const UnsafeCase& c = GetParam();
    fs::create_directory(base_ + "/outside");
    if (c.symlinkIn) {
        fs::create_directories(fs::path(dest_ + "/" + c.symlinkIn).parent_path());
        fs::create_directory_symlink(base_ + "/outside", dest_ + "/" + c.symlinkIn);
    }
    const std::string path = archive({{c.name, "payload"}});
    // Taken over all of base_ after the archive is written, so a file that got out into
    // base_/outside, by dots or through the link, would change the listing.
    const auto before = listTree(base_);
    const WalkResult r = extract(path);
    ASSERT_EQ(r.codes.size(), 1u);
    EXPECT_EQ(r.codes[0], ACE_ERR_UNSAFE_NAME);
    EXPECT_EQ(listTree(base_), before);
}

INSTANTIATE_TEST_SUITE_P(Table, UnsafeNames,
                         ::testing::Values(UnsafeCase{"..\\outside\\x", nullptr},
                                           UnsafeCase{"a\\..\\..\\outside\\x", nullptr},
                                           UnsafeCase{"link\\x", "link"},
                                           UnsafeCase{"sub\\link\\new\\x", "sub/link"},
                                           UnsafeCase{"C:\\", nullptr}),
                         (vektest::NamedBy<&UnsafeCase::name, true>()));

TEST_F(Extraction, StripsRootsAndDrivesInsideTheDestination) {
    const WalkResult r = extract(archive({{"C:\\C:\\a\\b.txt", "1"},
                                          {"\\\\srv\\share\\c.txt", "2"},
                                          {"/abs.txt", "3"},
                                          {"terms..exe", "4"}}));
    EXPECT_EQ(r.codes, (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(listTree(dest_),
              (std::vector<std::string>{"a", "a/b.txt", "abs.txt", "c.txt", "terms..exe"}));
}

TEST_F(Extraction, ExistingTargetGivesExistsUnlessReplacing) {
    writeFile(dest_ + "/f.txt", "old");
    const std::string path = archive({{"f.txt", "new"}});
    WalkResult r = extract(path, ACE_OP_EXTRACT);
    EXPECT_EQ(r.codes, std::vector<int32_t>{ACE_ERR_EXISTS});
    EXPECT_EQ(readFile(dest_ + "/f.txt"), "old");
    r = extract(path, ACE_OP_EXTRACT_REPLACE);
    EXPECT_EQ(r.codes, std::vector<int32_t>{ACE_OK});
    EXPECT_EQ(readFile(dest_ + "/f.txt"), "new");
    EXPECT_EQ(listTree(dest_), std::vector<std::string>{"f.txt"});
}

TEST_F(Extraction, SameEntryCanBeRetriedWithReplaceAfterExists) {
    writeFile(dest_ + "/f.txt", "old");
    ArchiveOpenRecord open;
    std::memset(&open, 0, sizeof open);
    const std::string path = archive({{"f.txt", "new"}});
    open.ArchiveName = path.c_str();
    open.OpenMode = ACE_OPEN_EXTRACT;
    EntryHeaderRecord e;
    std::memset(&e, 0, sizeof e);
    const ACEHandle h = ACEOpenArchive(&open);
    ASSERT_EQ(ACEReadHeader(h, &e), ACE_OK);
    EXPECT_EQ(ACEProcessFile(h, ACE_OP_EXTRACT, dest_.c_str()), ACE_ERR_EXISTS);
    // No new read in between: ACE_ERR_EXISTS leaves the entry current, so the host can decide and
    // call again.
    EXPECT_EQ(ACEProcessFile(h, ACE_OP_EXTRACT_REPLACE, dest_.c_str()), ACE_OK);
    EXPECT_EQ(ACEReadHeader(h, &e), ACE_END_ARCHIVE);
    ACECloseArchive(h);
    EXPECT_EQ(readFile(dest_ + "/f.txt"), "new");
}

// Inside folders the extraction made itself, names met a second time: the
// entry finds what the one before left, as in any other folder, and finds it
// before its data is decoded, since in a solid archive an entry is decoded
// only once and the host answers ACE_ERR_EXISTS with a second call that
// replaces.
struct RepeatCase {
    const char* name;
    std::vector<StoredEntry> entries;
    std::vector<int32_t> codes;    // of ACE_OP_EXTRACT, entry by entry
    std::vector<int32_t> retries;  // of ACE_OP_EXTRACT_REPLACE after each ACE_ERR_EXISTS
    const char* file;              // a file below dest and what it holds at the end
    const char* holds;
};

StoredEntry folder(const char* name) {
    StoredEntry e{name, ""};
    e.attributes = 0x10;
    return e;
}

RepeatCase firstFolderOfManyAgain() {
    // More folders than are held open at once: the first is opened again.
    RepeatCase c{"first_folder_of_many_again", {}, {}, {ACE_OK}, "many/f0/x", "two"};
    for (int i = 0; i < 40; ++i) {
        c.entries.push_back({"many\\f" + std::to_string(i) + "\\x", "one"});
        c.codes.push_back(ACE_OK);
    }
    // Entry 41 repeats the first name: 40 codes ACE_OK, then ACE_ERR_EXISTS, and one retry that
    // puts "two" in place of "one".
    c.entries.push_back({"many\\f0\\x", "two"});
    c.codes.push_back(ACE_ERR_EXISTS);
    return c;
}

class RepeatedNames : public Extraction, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatedNames, FindWhatTheEntryBeforeMade) {
    const RepeatCase& c = GetParam();
    for (const bool solid : {false, true}) {
        SCOPED_TRACE(solid ? "solid" : "not solid");
        // The plain pass filled dest_, and its files would turn the first codes of the solid pass
        // into ACE_ERR_EXISTS.
        removeTree(dest_);
        fs::create_directory(dest_);
        const std::string path = base_ + (solid ? "/solid.ace" : "/plain.ace");
        writeFile(path, buildArchive(c.entries, solid ? 0x8000 : 0));
        ArchiveOpenRecord open{};
        open.ArchiveName = path.c_str();
        open.OpenMode = ACE_OPEN_EXTRACT;
        const ACEHandle h = ACEOpenArchive(&open);
        ASSERT_NE(h, 0);
        std::vector<int32_t> codes, retries;
        EntryHeaderRecord e{};
        while (ACEReadHeader(h, &e) == ACE_OK) {
            codes.push_back(ACEProcessFile(h, ACE_OP_EXTRACT, dest_.c_str()));
            if (codes.back() == ACE_ERR_EXISTS)
                retries.push_back(ACEProcessFile(h, ACE_OP_EXTRACT_REPLACE, dest_.c_str()));
        }
        ACECloseArchive(h);
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(retries, c.retries);
        EXPECT_EQ(readFile(dest_ + "/" + c.file), c.holds);
        // Temporary files carry this mark in their names; none may stay behind.
        for (const std::string& name : listTree(dest_))
            EXPECT_EQ(name.find(".unace-"), std::string::npos) << name;
    }
}

// Where a folder is in the way of a file, ACE_OP_EXTRACT gives ACE_ERR_EXISTS and the replacing
// call ACE_ERR_CREATE, since a folder is not replaced. A file in the way of a folder gives
// ACE_ERR_CREATE at once, for the folder and for an entry below it, so that row has no retries.
// Names that differ in letter case are two files here.
INSTANTIATE_TEST_SUITE_P(
    Table, RepeatedNames,
    ::testing::Values(
        RepeatCase{"same_file",
                   {{"new\\a.txt", "one"}, {"new\\a.txt", "two"}},
                   {ACE_OK, ACE_ERR_EXISTS},
                   {ACE_OK},
                   "new/a.txt",
                   "two"},
        RepeatCase{"same_file_made_with_its_folders",
                   {{"new\\x\\y\\a.txt", "one"}, {"new\\x\\y\\a.txt", "two"}},
                   {ACE_OK, ACE_ERR_EXISTS},
                   {ACE_OK},
                   "new/x/y/a.txt",
                   "two"},
        RepeatCase{
            "same_file_after_the_folders_beside",
            {{"new\\a.txt", "one"}, {"new\\s\\b", "b"}, {"new\\t\\c", "c"}, {"new\\a.txt", "two"}},
            {ACE_OK, ACE_OK, ACE_OK, ACE_ERR_EXISTS},
            {ACE_OK},
            "new/a.txt",
            "two"},
        RepeatCase{"other_letter_case",
                   {{"new\\Ab.txt", "one"}, {"new\\ab.txt", "two"}},
                   {ACE_OK, ACE_OK},
                   {},
                   "new/ab.txt",
                   "two"},
        RepeatCase{"file_where_a_folder_was_made",
                   {folder("new\\d"), {"new\\d", "d"}, {"new\\e\\f", "f"}, {"new\\e", "e"}},
                   {ACE_OK, ACE_ERR_EXISTS, ACE_OK, ACE_ERR_EXISTS},
                   {ACE_ERR_CREATE, ACE_ERR_CREATE},
                   "new/e/f",
                   "f"},
        RepeatCase{"folder_where_a_file_was_made",
                   {{"new\\d", "one"}, folder("new\\d"), {"new\\d\\g", "g"}},
                   {ACE_OK, ACE_ERR_CREATE, ACE_ERR_CREATE},
                   {},
                   "new/d",
                   "one"},
        firstFolderOfManyAgain()),
    (vektest::NamedBy<&RepeatCase::name>()));

// A failing entry never touches the file it would replace and leaves no
// temporary file behind.
TEST_F(Extraction, DamagedDataLeavesTheOldFileIntact) {
    writeFile(dest_ + "/f.txt", "old");
    StoredEntry bad{"f.txt", "new content"};
    bad.badCrc = true;
    const WalkResult r = extract(archive({bad}), ACE_OP_EXTRACT_REPLACE);
    EXPECT_EQ(r.codes, std::vector<int32_t>{ACE_ERR_CRC});
    EXPECT_EQ(readFile(dest_ + "/f.txt"), "old");
    EXPECT_EQ(listTree(dest_), std::vector<std::string>{"f.txt"});
}

TEST_F(Extraction, FullDiskLeavesTheOldFileIntact) {
    writeFile(dest_ + "/f.txt", "old");
    // Written before the fork: the archive holds 1 MiB, stored, and the child's limit of 64 KiB
    // would stop it as well.
    const std::string path = archive({{"f.txt", std::string(1 << 20, 'x')}});
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Without this the signal would kill the child before the write could return its error.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &lim);
        const WalkResult r = extract(path, ACE_OP_EXTRACT_REPLACE);
        // The exit status carries the code of the one entry; 100 stands for a walk that gave none
        // or several.
        _exit(r.codes.size() == 1 ? r.codes[0] : 100);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), ACE_ERR_WRITE);
    EXPECT_EQ(readFile(dest_ + "/f.txt"), "old");
    EXPECT_EQ(listTree(dest_), std::vector<std::string>{"f.txt"});
}

int32_t stopAtOnce(uint32_t, int32_t) { return 0; }

TEST_F(Extraction, StopFromProgressCallbackLeavesNoFile) {
    WalkOptions o;
    o.operation = ACE_OP_EXTRACT;
    o.dest = dest_.c_str();
    o.progressCallback = stopAtOnce;
    const WalkResult r = walkArchive(archive({{"a.txt", "data"}, {"b.txt", "more"}}), o);
    // The stop ends one call and not the archive: the walk still reads b.txt, which is stopped in
    // turn.
    EXPECT_EQ(r.codes, (std::vector<int32_t>{ACE_STOP, ACE_STOP}));
    EXPECT_TRUE(listTree(dest_).empty());
}

// A callback that calls back into the library on the same archive is refused
// instead of pulling the entry away under the running decode.
ACEHandle g_reentrant = 0;
// The callback has no user pointer, so handle and result pass through globals.
int32_t g_reentrantCode = 0;
int32_t reenter(uint32_t, int32_t) {
    EntryHeaderRecord e{};
    // The inner result is kept for the test and 1 is returned, so that the outer decode goes on
    // and can be judged by itself.
    g_reentrantCode = ACEReadHeader(g_reentrant, &e);
    return 1;
}

TEST_F(Extraction, CallbacksCannotReenterTheirArchive) {
    const std::string path = archive({{"a.txt", "data"}, {"b.txt", "more"}});
    ArchiveOpenRecord open{};
    open.ArchiveName = path.c_str();
    open.OpenMode = ACE_OPEN_EXTRACT;
    open.ProcessDataCallback = reenter;
    g_reentrant = ACEOpenArchive(&open);
    EntryHeaderRecord e{};
    ASSERT_EQ(ACEReadHeader(g_reentrant, &e), ACE_OK);
    EXPECT_EQ(ACEProcessFile(g_reentrant, ACE_OP_TEST, nullptr), ACE_OK);
    EXPECT_EQ(g_reentrantCode, ACE_ERR_PARAM);
    // The next read gives b.txt, so the refused inner read did not move the walk on.
    ASSERT_EQ(ACEReadHeader(g_reentrant, &e), ACE_OK);
    EXPECT_STREQ(e.FileName, "b.txt");
    ACECloseArchive(g_reentrant);
}

TEST_F(Extraction, RestoresTimeReadOnlyAndDirectories) {
    StoredEntry dir{"d", ""};
    dir.attributes = 0x10;
    dir.time = 0x52BE6DB4;  // 2021-05-30 13:45:40
    StoredEntry ro{"d\\ro.txt", "r"};
    ro.attributes = 0x21;
    // The folder comes first and two entries then go into it. Making them changes the folder's
    // time on disk, so its own time has to be set after that for the check below to hold.
    const WalkResult r = extract(archive({dir, ro, {"d\\e\\empty", ""}}));
    EXPECT_EQ(r.codes, (std::vector<int32_t>{0, 0, 0}));
    struct stat st;
    ASSERT_EQ(stat((dest_ + "/d/ro.txt").c_str(), &st), 0);
    // No write bit for owner, group or others may be left by the read-only attribute, 0x01 in
    // 0x21.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    struct tm tm = {};
    // ro sets no time, so this is the one a StoredEntry starts with: tm counts years from 1900 and
    // months from 0, making it 2025-01-11 07:34:26.
    tm.tm_year = 125, tm.tm_mon = 0, tm.tm_mday = 11, tm.tm_hour = 7, tm.tm_min = 34,
    tm.tm_sec = 26;
    tm.tm_isdst = -1;
    EXPECT_EQ(st.st_mtime, mktime(&tm));
    ASSERT_EQ(stat((dest_ + "/d").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Cleared, because mktime writes its normalised fields and the daylight flag back into tm.
    tm = {};
    tm.tm_year = 121, tm.tm_mon = 4, tm.tm_mday = 30, tm.tm_hour = 13, tm.tm_min = 45,
    tm.tm_sec = 40;
    tm.tm_isdst = -1;
    EXPECT_EQ(st.st_mtime, mktime(&tm));
    // d\e has no entry of its own; it is made on the way to the file, and an entry without data
    // still gives a file.
    EXPECT_EQ(fs::file_size(dest_ + "/d/e/empty"), 0u);
}

TEST_F(Extraction, LongNamesAreCutInTheRecordButExtractedWhole) {
    const std::string name = std::string(200, 'a') + "\\" + std::string(200, 'b');
    const WalkResult r = extract(archive({{name, "x"}}));
    ASSERT_EQ(r.names.size(), 1u);
    // The record keeps 259 characters, 200 + 1 + 58 of the 401, while extraction uses the name in
    // full.
    EXPECT_EQ(r.names[0], std::string(200, 'a') + "/" + std::string(58, 'b'));
    EXPECT_EQ(r.codes, std::vector<int32_t>{ACE_OK});
    EXPECT_EQ(readFile(dest_ + "/" + std::string(200, 'a') + "/" + std::string(200, 'b')), "x");
}

// ORIG_SIZE is not trusted: a header claiming 5 GiB over 4 stored bytes
// lists as 0xFFFFFFFF and ends in a CRC error without a file.
TEST_F(Extraction, LyingSizeSaturatesAndFailsCleanly) {
    StoredEntry huge{"huge.bin", "abcd"};
    huge.claimedSize = 5ull << 30;
    const std::string path = archive({huge});
    ArchiveOpenRecord open{};
    EntryHeaderRecord e{};
    open.ArchiveName = path.c_str();
    open.OpenMode = ACE_OPEN_EXTRACT;
    const ACEHandle h = ACEOpenArchive(&open);
    ASSERT_EQ(ACEReadHeader(h, &e), ACE_OK);
    // 5 GiB does not fit 32 bits, and the limit is given instead of the low half, which would read
    // as 1 GiB.
    EXPECT_EQ(e.UnpackedSize, 0xFFFFFFFFu);
    EXPECT_EQ(e.PackedSize, 4u);
    EXPECT_EQ(ACEProcessFile(h, ACE_OP_EXTRACT, dest_.c_str()), ACE_ERR_CRC);
    ACECloseArchive(h);
    EXPECT_TRUE(listTree(dest_).empty());
}

// Deeper than a path can name: refused before anything is created.
TEST_F(Extraction, PathsBeyondPathMaxAreNotCreated) {
    std::string deep;
    while (deep.size() < 4100) deep += "abcdefgh\\";
    // deep grows by 9 characters a round and stops at 4,104, above the 4,096 of Linux's PATH_MAX.
    // File and folder entries are both tried.
    StoredEntry dir{deep + "d", ""};
    dir.attributes = 0x10;
    const WalkResult r = extract(archive({{deep + "x.txt", "x"}, dir}));
    EXPECT_EQ(r.codes, (std::vector<int32_t>{ACE_ERR_CREATE, ACE_ERR_CREATE}));
    EXPECT_TRUE(listTree(dest_).empty());
}

TEST_F(Extraction, ListModeDecodesNothing) {
    WalkOptions o;
    o.mode = ACE_OPEN_LIST;
    o.operation = ACE_OP_TEST;
    const WalkResult r = walkArchive(archive({{"a", "1"}}), o);
    EXPECT_EQ(r.codes, std::vector<int32_t>{ACE_ERR_PARAM});
}

// Comment bytes that are not a valid comment: the archive opens without one.
TEST_F(Extraction, DamagedArchiveCommentIsLeftOut) {
    // The length is passed because the bytes contain zeros, and without it the string would end at
    // the first one, after 3 bytes.
    const std::string packed(
        "\x14\x74\x18\x00\x3f\x7d\x35\x4d\x2a\xf1\x7d\x5f\x6c\x1b"
        "\x7c\xa8\x5a\x5f\x27\x07\x00\x00\xe0\x0e\x00\x00\x00\x00",
        28);
    const std::string path = base_ + "/c.ace";
    writeFile(path, buildArchive({{"a.txt", "1"}}, 0, packed));
    WalkOptions o;
    o.mode = ACE_OPEN_LIST;
    o.operation = ACE_OP_SKIP;
    const WalkResult r = walkArchive(path, o);
    EXPECT_EQ(r.openResult, ACE_OK);
    EXPECT_EQ(r.codes, std::vector<int32_t>{ACE_OK});
}

TEST(Handles, FailedOpenAndUnknownHandlesAreHarmless) {
    ArchiveOpenRecord open;
    std::memset(&open, 0, sizeof open);
    open.ArchiveName = "/nonexistent/archive.ace";
    const ACEHandle h = ACEOpenArchive(&open);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(open.OpenResult, ACE_ERR_OPEN);
    // Closing gives ACE_OK for 0 and for a number no open returned here, so a host can close after
    // a failed open without a check; the read and the decode below give ACE_ERR_PARAM.
    EXPECT_EQ(ACECloseArchive(h), ACE_OK);
    EXPECT_EQ(ACECloseArchive(12345), ACE_OK);
    EntryHeaderRecord e;
    std::memset(&e, 0, sizeof e);
    EXPECT_EQ(ACEReadHeader(12345, &e), ACE_ERR_PARAM);
    EXPECT_EQ(ACEProcessFile(0, ACE_OP_TEST, nullptr), ACE_ERR_PARAM);
    open.ArchiveName = "/dev/null";
    // /dev/null can be opened but holds no data, so it separates the two refusals: mode 7 is
    // turned down as a parameter, and with a proper mode the missing header gives ACE_ERR_NOT_ACE.
    open.OpenMode = 7;
    EXPECT_EQ(ACEOpenArchive(&open), 0);
    EXPECT_EQ(open.OpenResult, ACE_ERR_PARAM);
    open.OpenMode = ACE_OPEN_LIST;
    EXPECT_EQ(ACEOpenArchive(&open), 0);
    EXPECT_EQ(open.OpenResult, ACE_ERR_NOT_ACE);
}

}  // namespace
