// Extraction's view of names (ExtractName, NameProblem) and ACEProcessFileEx:
// hostile names through the whole interface, flat and plain-call writes, the
// record of version 2.1, and the named temporary file where the system
// refuses the calls of the unnamed one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#ifdef VEK_HAVE_SECCOMP
#include <fcntl.h>
#include <seccomp.h>
#endif

#include "CaseNames.h"
#include "acewriter/acewriter.h"
#include "extract.h"
#include "testarchive.h"
#include "unace.h"

using namespace testace;

namespace {

class ExtractEx : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = makeTempDir();
        dest_ = dir_ + "/out";
        ASSERT_EQ(::mkdir(dest_.c_str(), 0755), 0);
    }
    void TearDown() override { removeTree(dir_); }

    static ACEHandle open(const std::string& path) {
        ArchiveOpenRecord rec{};
        rec.ArchiveName = path.c_str();
        rec.OpenMode = ACE_OPEN_EXTRACT;
        const ACEHandle h = ACEOpenArchive(&rec);
        EXPECT_EQ(rec.OpenResult, ACE_OK) << path;
        return h;
    }
    std::string dir_, dest_;
};

// --- Hostile names, through the whole interface ---------------------------

struct Hostile {
    std::string stored;
    int host;             // HOST byte of the archive
    std::string written;  // ExtractName; empty: refused
    const char* problem;  // NameProblem
};

const std::string kLong(1000, 'n');
std::string deepName() {
    std::string p;
    while (p.size() < 996) p += "abc/";
    return p + "end";
}

const Hostile kHostile[] = {
    {"\\C:\\Windows\\evil.dll", 2, "Windows/evil.dll", nullptr},
    {"\\\\srv\\share\\y.txt", 2, "y.txt", nullptr},
    {"/D:/z", 2, "z", nullptr},
    {"..", 2, "", "leaves the destination (..)"},
    {"a/../../b", 2, "", "leaves the destination (..)"},
    {"/etc/passwd", 3, "etc/passwd", nullptr},
    {"dir\\sub\\back.txt", 2, "dir/sub/back.txt", nullptr},
    {"C:x", 2, "x", nullptr},
    {std::string("nul\0/../x", 9), 3, "", "contains a zero byte"},
    {"Gr\xfc\xdf"
     "e.txt",
     3,
     "Gr\xfc\xdf"
     "e.txt",
     nullptr},
    // the same bytes from a DOS host are code page 437
    {"Gr\x81\xe1"
     "e.txt",
     0,
     "Gr\xc3\xbc\xc3\x9f"
     "e.txt",
     nullptr},
    {kLong, 3, "", "a component is longer than 255 bytes"},
    {deepName(), 3, deepName(), nullptr},
};

std::string hostileName(const ::testing::TestParamInfo<Hostile>& info) {
    return "c" + std::to_string(info.index) + "_" + vektest::Identifier(info.param.stored);
}

class HostileNames : public ExtractEx, public ::testing::WithParamInterface<Hostile> {
protected:
    std::string archive() {
        const Hostile& c = GetParam();
        acewriter::ArchiveOptions ao;
        ao.host = c.host;
        acewriter::Archive a(ao);
        acewriter::EntryOptions raw;
        raw.rawName = true;
        a.addFile(c.stored, "payload", raw);
        return a.write(dir_ + "/hostile.ace").front();
    }
    // Opens, reads the one entry and checks its record.
    ACEHandle openAndRead() {
        const Hostile& c = GetParam();
        const ACEHandle h = open(archive());
        ACEEntryInfo e{};
        EXPECT_EQ(ACEReadEntryEx(h, &e), ACE_OK);
        if (c.problem) {
            EXPECT_EQ(e.ExtractName, nullptr);
            EXPECT_STREQ(e.NameProblem, c.problem);
        } else {
            EXPECT_STREQ(e.ExtractName, c.written.c_str());
            EXPECT_EQ(e.NameProblem, nullptr) << e.NameProblem;
        }
        return h;
    }
    // The tree below the destination as a file at `path` leaves it.
    static std::vector<std::string> treeOf(const std::string& path) {
        std::vector<std::string> out;
        std::string at;
        std::size_t start = 0;
        for (;;) {
            const std::size_t slash = path.find('/', start);
            at = path.substr(0, slash);
            out.push_back(at);
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_P(HostileNames, ExtractWritesTheNameOrRefusesIt) {
    const Hostile& c = GetParam();
    for (const uint32_t flags : {0u, unsigned{ACE_EXTRACT_PLAIN_CALLS}}) {
        SCOPED_TRACE(flags);
        removeTree(dest_);
        ASSERT_EQ(::mkdir(dest_.c_str(), 0755), 0);
        const ACEHandle h = openAndRead();
        const int32_t code = ACEProcessFileEx(h, ACE_OP_EXTRACT, dest_.c_str(), flags);
        ACECloseArchive(h);
        if (c.problem) {
            EXPECT_EQ(code, ACE_ERR_UNSAFE_NAME);
            EXPECT_TRUE(listTree(dest_).empty());
        } else {
            EXPECT_EQ(code, ACE_OK);
            EXPECT_EQ(listTree(dest_), treeOf(c.written));
            EXPECT_EQ(readFile(dest_ + "/" + c.written), "payload");
        }
        EXPECT_EQ(listTree(dir_).size(), 1 + 1 + listTree(dest_).size()) << "beside the archive";
    }
}

TEST_P(HostileNames, FlatWritesTheLastComponentOrRefuses) {
    const Hostile& c = GetParam();
    const ACEHandle h = openAndRead();
    const int32_t code = ACEProcessFileEx(h, ACE_OP_EXTRACT, dest_.c_str(), ACE_EXTRACT_FLAT);
    ACECloseArchive(h);
    if (c.problem) {
        EXPECT_EQ(code, ACE_ERR_UNSAFE_NAME);
        EXPECT_TRUE(listTree(dest_).empty());
    } else {
        const std::string last = c.written.substr(c.written.rfind('/') + 1);
        EXPECT_EQ(code, ACE_OK);
        EXPECT_EQ(listTree(dest_), std::vector<std::string>{last});
        EXPECT_EQ(readFile(dest_ + "/" + last), "payload");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HostileNames, ::testing::ValuesIn(kHostile), hostileName);

// Two names that differ only in bytes that are not UTF-8 stay two files;
// the classic name shows both with U+FFFD.
TEST_F(ExtractEx, NamesThatAreNotUtf8KeepTheirBytes) {
    acewriter::ArchiveOptions ao;
    ao.host = 3;
    acewriter::Archive a(ao);
    acewriter::EntryOptions raw;
    raw.rawName = true;
    a.addFile(
        "Gr\xfc\xdf"
        "e.txt",
        "one", raw);
    a.addFile(
        "Gr\xe4\xdf"
        "e.txt",
        "two", raw);
    const ACEHandle h = open(a.write(dir_ + "/bytes.ace").front());
    EntryHeaderRecord rec{};
    for (const char* data : {"one", "two"}) {
        ASSERT_EQ(ACEReadHeader(h, &rec), ACE_OK);
        EXPECT_STREQ(rec.FileName,
                     "Gr\xef\xbf\xbd\xef\xbf\xbd"
                     "e.txt");
        EXPECT_EQ(ACEProcessFile(h, ACE_OP_EXTRACT, dest_.c_str()), ACE_OK) << data;
    }
    ACECloseArchive(h);
    EXPECT_EQ(readFile(dest_ + "/Gr\xfc\xdf"
                               "e.txt"),
              "one");
    EXPECT_EQ(readFile(dest_ + "/Gr\xe4\xdf"
                               "e.txt"),
              "two");
    EXPECT_EQ(listTree(dest_).size(), 2u);
}

TEST_F(ExtractEx, FolderEntries) {
    acewriter::Archive a;
    a.addDirectory("top/inner");
    a.addFile("top/inner/f.txt", "f");
    const std::string path = a.write(dir_ + "/dirs.ace").front();

    // Flat: folders write nothing, files land in the destination.
    ACEHandle h = open(path);
    ACEEntryInfo e{};
    ASSERT_EQ(ACEReadEntryEx(h, &e), ACE_OK);
    EXPECT_STREQ(e.ExtractName, "top/inner");
    EXPECT_EQ(ACEProcessFileEx(h, ACE_OP_EXTRACT, dest_.c_str(), ACE_EXTRACT_FLAT), ACE_OK);
    ASSERT_EQ(ACEReadEntryEx(h, &e), ACE_OK);
    EXPECT_EQ(ACEProcessFileEx(h, ACE_OP_EXTRACT, dest_.c_str(), ACE_EXTRACT_FLAT), ACE_OK);
    ACECloseArchive(h);
    EXPECT_EQ(listTree(dest_), std::vector<std::string>{"f.txt"});

    // Unknown flags are refused before anything is written.
    h = open(path);
    ASSERT_EQ(ACEReadEntryEx(h, &e), ACE_OK);
    ASSERT_EQ(ACEReadEntryEx(h, &e), ACE_OK);
    EXPECT_EQ(ACEProcessFileEx(h, ACE_OP_EXTRACT, (dest_ + "/x").c_str(), 0x80), ACE_ERR_PARAM);
    ACECloseArchive(h);
    EXPECT_EQ(listTree(dest_), std::vector<std::string>{"f.txt"});
}

// A folder entry that carries data is reported, entry by entry, and the
// walk goes on; in a solid archive too, where folders are no part of the
// chain.
struct FolderDataCase {
    const char* name;
    bool solid;
    int32_t operation;
    std::vector<int32_t> codes;  // folder with data, a file in it, a file after
};

class FolderData : public ExtractEx, public ::testing::WithParamInterface<FolderDataCase> {};

TEST_P(FolderData, IsReportedAndTheWalkGoesOn) {
    const FolderDataCase& c = GetParam();
    acewriter::ArchiveOptions ao;
    ao.solid = c.solid;
    acewriter::Archive a(ao);
    acewriter::EntryOptions stored;
    stored.method = acewriter::Method::Stored;
    acewriter::EntryOptions folder = stored;
    folder.attributes = 0x10;
    a.addFile("d", "data a folder should not have", folder);
    a.addFile("d/f.txt", "in the folder", stored);
    a.addFile("g.txt", "after it", stored);
    const ACEHandle h = open(a.write(dir_ + "/fd.ace").front());
    std::vector<int32_t> codes;
    ACEEntryInfo e{};
    int32_t code;
    while ((code = ACEReadEntryEx(h, &e)) == ACE_OK)
        codes.push_back(ACEProcessFile(h, c.operation, dest_.c_str()));
    ACECloseArchive(h);
    EXPECT_EQ(code, ACE_END_ARCHIVE);
    EXPECT_EQ(codes, c.codes);
    if (c.operation == ACE_OP_EXTRACT) {
        EXPECT_EQ(listTree(dest_), (std::vector<std::string>{"d", "d/f.txt", "g.txt"}));
        EXPECT_EQ(readFile(dest_ + "/d/f.txt"), "in the folder");
    } else {
        EXPECT_TRUE(listTree(dest_).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FolderData,
    ::testing::Values(
        FolderDataCase{"extract", false, ACE_OP_EXTRACT, {ACE_ERR_FOLDER_DATA, ACE_OK, ACE_OK}},
        FolderDataCase{"test", false, ACE_OP_TEST, {ACE_ERR_FOLDER_DATA, ACE_OK, ACE_OK}},
        FolderDataCase{"skip", false, ACE_OP_SKIP, {ACE_OK, ACE_OK, ACE_OK}},
        FolderDataCase{
            "solid_extract", true, ACE_OP_EXTRACT, {ACE_ERR_FOLDER_DATA, ACE_OK, ACE_OK}},
        FolderDataCase{"solid_test", true, ACE_OP_TEST, {ACE_ERR_FOLDER_DATA, ACE_OK, ACE_OK}}),
    vektest::NamedBy<&FolderDataCase::name>());

// A program built against the header of version 2.1 has a shorter record:
// the function it calls by name fills that record and not a byte more.
struct EntryInfo21 {
    const char* Name;
    const char* VolumeName;
    const char* Comment;
    uint64_t PackedSize;
    uint64_t UnpackedSize;
    int64_t ModificationTime;
    uint32_t FileTime, Attributes, Flags, Crc32, CompressionType, CompressionQuality, SubMode,
        DictionarySize, Volume;
};

TEST_F(ExtractEx, ARecordOfVersion21IsFilledWithinItsSize) {
    acewriter::Archive a;
    a.addFile("first.txt", "1");
    a.addFile("second.txt", "22");
    const ACEHandle h = open(a.write(dir_ + "/old.ace").front());
    struct {
        EntryInfo21 info;
        unsigned char after[64];
    } old;
    std::memset(&old, 0xA5, sizeof old);
    ASSERT_EQ((ACEReadEntryEx)(h, reinterpret_cast<ACEEntryInfo*>(&old.info)), ACE_OK);
    EXPECT_STREQ(old.info.Name, "first.txt");
    EXPECT_EQ(old.info.UnpackedSize, 1u);
    EXPECT_EQ(old.info.Volume, 0u);
    for (unsigned char b : old.after) ASSERT_EQ(b, 0xA5);

    // Too short for any version: refused, and the walk stays where it was.
    ACEEntryInfo e{};
    EXPECT_EQ(ACEReadEntryInfo(h, &e, sizeof(EntryInfo21) - 1), ACE_ERR_PARAM);
    ASSERT_EQ(ACEReadEntryEx(h, &e), ACE_OK);
    EXPECT_STREQ(e.Name, "second.txt");
    EXPECT_STREQ(e.ExtractName, "second.txt");
    ACECloseArchive(h);
}

// --- The named temporary file under a system-call filter -------------------

#ifdef VEK_HAVE_SECCOMP

enum Refuse : unsigned {
    kTmpfile = 1,    // openat with O_TMPFILE
    kLinkat = 2,     // linkat (and link)
    kRenameat2 = 4,  // renameat2
    kOpenat2 = 8,    // openat2 (folders opened in one call)
};

struct Filtered {
    const char* name;
    unsigned refused;
    int err;         // the error the filter answers; 0: it kills the process
    uint32_t flags;  // of ACEProcessFileEx
};

const Filtered kFiltered[] = {
    {"all_EPERM", kTmpfile | kLinkat | kRenameat2 | kOpenat2, EPERM, 0},
    {"all_ENOSYS", kTmpfile | kLinkat | kRenameat2 | kOpenat2, ENOSYS, 0},
    {"all_EOPNOTSUPP", kTmpfile | kLinkat | kRenameat2 | kOpenat2, EOPNOTSUPP, 0},
    {"all_EINVAL", kTmpfile | kLinkat | kRenameat2 | kOpenat2, EINVAL, 0},
    // the unnamed file is made, then cannot be linked: its bytes are copied
    {"linkat_EPERM", kLinkat, EPERM, 0},
    {"linkat_renameat2_EOPNOTSUPP", kLinkat | kRenameat2, EOPNOTSUPP, 0},
    {"renameat2_ENOSYS", kRenameat2, ENOSYS, 0},
    // plain calls never make one of them: the filter kills if they do
    {"plain_calls_under_a_killing_filter", kTmpfile | kLinkat | kRenameat2 | kOpenat2, 0,
     ACE_EXTRACT_PLAIN_CALLS},
};

void installFilter(unsigned refused, int err) {
    const uint32_t action =
        err ? SCMP_ACT_ERRNO(static_cast<uint32_t>(err)) : SCMP_ACT_KILL_PROCESS;
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
    if (!ctx) _exit(90);
    int r = 0;
    if (refused & kLinkat) {
        r |= seccomp_rule_add(ctx, action, SCMP_SYS(linkat), 0);
        r |= seccomp_rule_add(ctx, action, SCMP_SYS(link), 0);
    }
    if (refused & kRenameat2) r |= seccomp_rule_add(ctx, action, SCMP_SYS(renameat2), 0);
    if (refused & kOpenat2) r |= seccomp_rule_add(ctx, action, SCMP_SYS(openat2), 0);
    if (refused & kTmpfile) {
        const scmp_datum_t bit = O_TMPFILE & ~O_DIRECTORY;
        r |= seccomp_rule_add(ctx, action, SCMP_SYS(openat), 1,
                              SCMP_A2(SCMP_CMP_MASKED_EQ, bit, bit));
        r |=
            seccomp_rule_add(ctx, action, SCMP_SYS(open), 1, SCMP_A1(SCMP_CMP_MASKED_EQ, bit, bit));
    }
    if (r != 0 || seccomp_load(ctx) != 0) _exit(91);
    seccomp_release(ctx);
}

class UnderFilter : public ExtractEx, public ::testing::WithParamInterface<Filtered> {};

// New files, a replaced file keeping its mode, an existing file kept, a
// failed entry leaving nothing: all as without the filter.
TEST_P(UnderFilter, ExtractsThroughTheNamedTemporary) {
    const Filtered& c = GetParam();
    acewriter::Archive a;
    acewriter::EntryOptions bad;
    bad.method = acewriter::Method::Stored;
    bad.fault = acewriter::Fault::CorruptData;
    acewriter::EntryOptions folderTime;
    folderTime.dosTime = 0x52BE6DB4;
    a.addFile("new.txt", "new");
    a.addDirectory("sub/deeper", folderTime);
    a.addFile("sub/deeper/deep.txt", std::string(300000, 'd'));
    a.addFile("kept.txt", "replacing");
    a.addFile("replaced.txt", "replacing");
    a.addFile("broken.txt", std::string(5000, 'b'), bad);
    const std::string path = a.write(dir_ + "/f.ace").front();
    writeFile(dest_ + "/kept.txt", "old kept");
    writeFile(dest_ + "/replaced.txt", "old replaced");
    ASSERT_EQ(::chmod((dest_ + "/replaced.txt").c_str(), 0600), 0);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        installFilter(c.refused, c.err);
        const int32_t ops[] = {ACE_OP_EXTRACT, ACE_OP_EXTRACT,         ACE_OP_EXTRACT,
                               ACE_OP_EXTRACT, ACE_OP_EXTRACT_REPLACE, ACE_OP_EXTRACT};
        const int32_t want[] = {ACE_OK, ACE_OK, ACE_OK, ACE_ERR_EXISTS, ACE_OK, ACE_ERR_CRC};
        ArchiveOpenRecord rec{};
        rec.ArchiveName = path.c_str();
        rec.OpenMode = ACE_OPEN_EXTRACT;
        const ACEHandle h = ACEOpenArchive(&rec);
        for (int i = 0; i < 6; ++i) {
            EntryHeaderRecord e{};
            if (ACEReadHeader(h, &e) != ACE_OK) _exit(10 + i);
            if (ACEProcessFileEx(h, ops[i], dest_.c_str(), c.flags) != want[i]) _exit(20 + i);
        }
        ACECloseArchive(h);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(listTree(dest_),
              (std::vector<std::string>{"kept.txt", "new.txt", "replaced.txt", "sub", "sub/deeper",
                                        "sub/deeper/deep.txt"}));
    EXPECT_EQ(readFile(dest_ + "/new.txt"), "new");
    EXPECT_EQ(readFile(dest_ + "/sub/deeper/deep.txt"), std::string(300000, 'd'));
    EXPECT_EQ(readFile(dest_ + "/kept.txt"), "old kept");
    EXPECT_EQ(readFile(dest_ + "/replaced.txt"), "replacing");
    struct stat st;
    ASSERT_EQ(::stat((dest_ + "/replaced.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The times as stored, also where the bytes were copied.
    for (const char* f : {"/new.txt", "/sub/deeper/deep.txt", "/replaced.txt"}) {
        ASSERT_EQ(::stat((dest_ + f).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, unace::dosTimeToUnix(0x5A2B3C4D)) << f;
    }
    // The folder's time is set at the close, after the file inside.
    ASSERT_EQ(::stat((dest_ + "/sub/deeper").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, unace::dosTimeToUnix(0x52BE6DB4));
}

INSTANTIATE_TEST_SUITE_P(Table, UnderFilter, ::testing::ValuesIn(kFiltered),
                         vektest::NamedBy<&Filtered::name>());

#endif  // VEK_HAVE_SECCOMP

}  // namespace
