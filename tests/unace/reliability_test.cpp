// Extraction at the edges: entries that lie about being empty, odd files
// given as archives, volumes that cannot be opened, descriptor and size
// limits, permissions of replaced files, a directory-time flood, and a
// process killed in the middle of replacing a file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "acewriter/acewriter.h"
#include "archive.h"
#include "extract.h"
#include "testarchive.h"
#include "unace.h"
#include "walk.h"

using namespace testace;
namespace fs = std::filesystem;

namespace {

class Reliability : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = makeTempDir();
        dest_ = dir_ + "/out";
        fs::create_directory(dest_);
    }
    void TearDown() override { removeTree(dir_); }

    WalkResult extract(const std::string& path, int32_t op = ACE_OP_EXTRACT) const {
        WalkOptions o;
        o.operation = op;
        o.dest = dest_.c_str();
        return walkArchive(path, o);
    }
    std::string dir_, dest_;
};

// Runs `body` in a child process and returns its exit status (or 200 + the
// signal that ended it). The child gets `seconds` before an alarm kills it.
template <class Body>
int inChild(Body&& body, unsigned seconds = 60) {
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(seconds);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

// --- entries that claim to be empty ------------------------------------------

struct EmptyCase {
    const char* what;
    StoredEntry entry;
    int32_t code;
};

class EmptyEntries : public Reliability, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(EmptyEntries, AreExtractedOnlyWhenTrulyEmpty) {
    const EmptyCase& c = GetParam();
    const std::string path = dir_ + "/e.ace";
    writeFile(path, buildArchive({c.entry, {"after.txt", "next"}}));
    for (int32_t op : {ACE_OP_TEST, ACE_OP_EXTRACT}) {
        const WalkResult r = extract(path, op);
        EXPECT_EQ(r.codes, (std::vector<int32_t>{c.code, ACE_OK})) << c.what;
        EXPECT_EQ(r.endCode, ACE_END_ARCHIVE);
    }
    std::vector<std::string> expected = {"after.txt"};
    if (c.code == ACE_OK) expected.push_back(c.entry.name);
    EXPECT_EQ(listTree(dest_), expected);
}

StoredEntry emptyWith(const std::string& data, bool badCrc) {
    StoredEntry e{"e.bin", data};
    e.claimEmpty = true;
    e.badCrc = badCrc;
    return e;
}

INSTANTIATE_TEST_SUITE_P(Table, EmptyEntries,
                         ::testing::Values(EmptyCase{"empty", emptyWith("", false), ACE_OK},
                                           EmptyCase{"data", emptyWith("payload", false),
                                                     ACE_ERR_CRC},
                                           EmptyCase{"crc", emptyWith("", true), ACE_ERR_CRC}),
                         [](const auto& param) { return std::string(param.param.what); });

// --- things that are not archive files ---------------------------------------

// A FIFO without a writer, a folder, devices: refused at once.
TEST_F(Reliability, OnlyRegularFilesAreOpened) {
    const std::string fifo = dir_ + "/fifo.ace";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path :
         {fifo, dest_, std::string("/dev/zero"), std::string("/dev/null")}) {
        const int status = inChild(
            [&] {
                ArchiveOpenRecord rec{};
                rec.ArchiveName = path.c_str();
                rec.OpenMode = ACE_OPEN_EXTRACT;
                const ACEHandle h = ACEOpenArchive(&rec);
                const bool ok = h == 0 && rec.OpenResult == ACE_ERR_NOT_ACE &&
                                ACELastErrorText(0) == path + " is not a regular file";
                return ok ? 0 : 1;
            },
            10);
        EXPECT_EQ(status, 0) << path;
    }
}

// --- volumes -------------------------------------------------------------------

std::vector<std::string> writeSplit(const std::string& path, std::uint64_t volumeSize,
                                    const std::string& data) {
    acewriter::ArchiveOptions ao;
    ao.volumeSize = volumeSize;
    acewriter::Archive a(ao);
    acewriter::EntryOptions stored;
    stored.method = acewriter::Method::Stored;
    a.addFile("split.bin", data, stored);
    a.addFile("after.txt", "after");
    return a.write(path);
}

std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 13) % 26);
    return s;
}

// 300 volumes (the volume number wraps) under a limit of 64 descriptors:
// at most two are open.
TEST_F(Reliability, ThreeHundredVolumesExtractUnderSixtyFourDescriptors) {
    const std::string data = pattern(300 * 900);
    const std::vector<std::string> volumes =
        writeSplitStored(dir_ + "/v.ace", "split.bin", data, 300, {"after.txt", "after"});
    ASSERT_EQ(volumes.size(), 300u);
    const int status = inChild([&] {
        struct rlimit lim = {64, 64};
        if (setrlimit(RLIMIT_NOFILE, &lim) != 0) return 2;
        const WalkResult r = extract(volumes.front());
        return r.codes == std::vector<int32_t>{ACE_OK, ACE_OK} && r.endCode == ACE_END_ARCHIVE ? 0
                                                                                               : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(dest_ + "/split.bin"), data);
    EXPECT_EQ(readFile(dest_ + "/after.txt"), "after");
}

// A volume that is there but cannot be opened is an open error with the
// system's reason, not a missing volume.
TEST_F(Reliability, VolumeThatCannotBeOpenedIsAnOpenError) {
    const std::vector<std::string> volumes = writeSplit(dir_ + "/v.ace", 1000, pattern(3000));
    ASSERT_GE(volumes.size(), 3u);
    const int status = inChild([&] {
        ArchiveOpenRecord rec{};
        rec.ArchiveName = volumes.front().c_str();
        rec.OpenMode = ACE_OPEN_EXTRACT;
        const ACEHandle h = ACEOpenArchive(&rec);
        if (rec.OpenResult != ACE_OK) return 2;
        while (dup(0) >= 0) {}  // no descriptor left
        ACEEntryInfo e{};
        const int32_t code = ACEReadEntryEx(h, &e);
        const std::string reason = ACELastErrorText(h);
        if (code != ACE_ERR_OPEN) return 3;
        if (reason.find(std::strerror(EMFILE)) == std::string::npos) return 4;
        if (reason.find("cannot open " + volumes[1] + ": ") != 0) return 5;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

// --- permissions and size limits ----------------------------------------------

struct ModeCase {
    const char* what;
    int existing;  // mode of the file replaced, -1: none
    std::uint32_t attributes;
    int expected;  // -1: 0666 less the umask
};

class ReplacedModes : public Reliability, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ReplacedModes, AreKept) {
    const ModeCase& c = GetParam();
    const std::string target = dest_ + "/f.txt";
    if (c.existing >= 0) {
        writeFile(target, "old");
        ASSERT_EQ(chmod(target.c_str(), static_cast<mode_t>(c.existing)), 0);
    }
    StoredEntry e{"f.txt", "new"};
    e.attributes = c.attributes;
    const std::string path = dir_ + "/m.ace";
    writeFile(path, buildArchive({e}));
    const WalkResult r = extract(path, ACE_OP_EXTRACT_REPLACE);
    ASSERT_EQ(r.codes, std::vector<int32_t>{ACE_OK});
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    const mode_t mask = umask(0);
    umask(mask);
    const int expected = c.expected >= 0 ? c.expected : (0666 & ~static_cast<int>(mask));
    EXPECT_EQ(static_cast<int>(st.st_mode & 07777), expected) << c.what;
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(listTree(dest_), std::vector<std::string>{"f.txt"});
}

INSTANTIATE_TEST_SUITE_P(Table, ReplacedModes,
                         ::testing::Values(ModeCase{"private", 0600, 0x20, 0600},
                                           ModeCase{"group", 0640, 0x20, 0640},
                                           ModeCase{"executable", 0755, 0x20, 0755},
                                           ModeCase{"private_read_only", 0600, 0x21, 0400},
                                           ModeCase{"new", -1, 0x20, -1}),
                         [](const auto& param) { return std::string(param.param.what); });

// A write beyond the file-size limit fails cleanly when SIGXFSZ is ignored,
// new file or replaced one.
TEST_F(Reliability, FileSizeLimitEndsAsWriteErrorWithNothingLeft) {
    const std::string path = dir_ + "/l.ace";
    writeFile(path, buildArchive({{"new.bin", pattern(300000)}, {"old.txt", pattern(300000)}}));
    writeFile(dest_ + "/old.txt", "old");
    const int status = inChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &lim);
        const WalkResult r = extract(path, ACE_OP_EXTRACT_REPLACE);
        return r.codes == std::vector<int32_t>{ACE_ERR_WRITE, ACE_ERR_WRITE} ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(listTree(dest_), std::vector<std::string>{"old.txt"});
    EXPECT_EQ(readFile(dest_ + "/old.txt"), "old");
}

// --- directory times ----------------------------------------------------------

// 5,000 copies of one 2,001-level directory entry: one record kept, the time
// set once on the deepest folder.
TEST_F(Reliability, RepeatedDeepDirectoryKeepsOneTimeRecord) {
    std::string name;
    for (int i = 0; i < 2001; ++i) name += i ? "\\a" : "a";
    StoredEntry d{name, ""};
    d.attributes = 0x10;
    d.time = 0x4A2B3C4D;
    const std::vector<StoredEntry> entries(5000, d);
    const std::string path = dir_ + "/d.ace";
    writeFile(path, buildArchive(entries));

    unace::Archive::Settings s;
    s.path = path;
    s.mode = ACE_OPEN_EXTRACT;
    std::unique_ptr<unace::Archive> a;
    ASSERT_EQ(unace::Archive::open(s, a), ACE_OK);
    int extracted = 0;
    while (a->readHeader() == ACE_OK) {
        ASSERT_EQ(a->process(ACE_OP_EXTRACT, dest_.c_str()), ACE_OK);
        ++extracted;
    }
    EXPECT_EQ(extracted, 5000);
    EXPECT_EQ(a->directoryTimeRecords(), 1u);
    a->close();
    std::string deepest = dest_;
    for (int i = 0; i < 2001; ++i) deepest += "/a";
    struct stat st;
    ASSERT_EQ(stat(deepest.c_str(), &st), 0);
    EXPECT_EQ(static_cast<std::int64_t>(st.st_mtime), unace::dosTimeToUnix(0x4A2B3C4D));
}

// --- file times ------------------------------------------------------------------

// The remembered hour starts give the local time the DOS value names,
// around changes of offset on the hour and on the half hour too. (In the
// repeated hour both readings are right; mktime itself picks either.)
TEST(FileTimes, HourCacheGivesTheLocalTimeNamed) {
    const char* const zones[] = {"UTC", "Europe/Berlin", "Australia/Lord_Howe", "Asia/Kathmandu",
                                 "America/St_Johns"};
    const char* saved = std::getenv("TZ");
    const std::string old = saved ? saved : "";
    auto toDos = [](const struct tm& tm) {
        return (static_cast<std::uint32_t>(tm.tm_year - 80) << 25) |
               (static_cast<std::uint32_t>(tm.tm_mon + 1) << 21) |
               (static_cast<std::uint32_t>(tm.tm_mday) << 16) |
               (static_cast<std::uint32_t>(tm.tm_hour) << 11) |
               (static_cast<std::uint32_t>(tm.tm_min) << 5) |
               static_cast<std::uint32_t>(tm.tm_sec / 2);
    };
    for (const char* zone : zones) {
        setenv("TZ", zone, 1);
        tzset();
        unace::Destination d;
        // Every 7 minutes 58 seconds through 1985 and 1986, twice (cold and
        // warm cache).
        for (int pass = 0; pass < 2; ++pass)
            for (std::int64_t t = 473385600; t < 536457600; t += 7 * 60 + 58) {
                const time_t tt = static_cast<time_t>(t);
                struct tm tm;
                localtime_r(&tt, &tm);
                const std::uint32_t dos = toDos(tm);
                const time_t got = static_cast<time_t>(d.unixTime(dos));
                struct tm back;
                localtime_r(&got, &back);
                ASSERT_EQ(toDos(back), dos) << zone << " at " << t;
            }
        for (std::uint32_t dos : {0u, 0xFFFFFFFFu, 0x5A2B3C4Du, 0x00210000u})
            EXPECT_EQ(d.unixTime(dos), unace::dosTimeToUnix(dos)) << zone;
    }
    if (saved) setenv("TZ", old.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

// --- a process killed while it replaces a file ---------------------------------

int32_t signalThenWait(void* user, uint32_t block, int32_t) {
    if (block == 100) {
        const int fd = *static_cast<int*>(user);
        const char c = 'x';
        if (::write(fd, &c, 1) != 1) _exit(3);
        for (;;) pause();
    }
    return 1;
}

// Killed after 25 of 256 MiB: the old file stays as it was, and nothing else
// is left in its folder.
TEST_F(Reliability, KilledInTheMiddleOfAReplaceLeavesTheOldFile) {
    const std::string path = dir_ + "/big.ace";
    writeLargeStoredArchive(path, "big.bin", 256u << 20);
    writeFile(dest_ + "/big.bin", "the old content");
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        alarm(120);
        close(pipeFds[0]);
        ArchiveOpenRecord rec{};
        rec.ArchiveName = path.c_str();
        rec.OpenMode = ACE_OPEN_EXTRACT;
        const ACEHandle h = ACEOpenArchiveEx(&rec, nullptr, signalThenWait, &pipeFds[1]);
        ACEEntryInfo e{};
        if (ACEReadEntryEx(h, &e) != ACE_OK) _exit(2);
        ACEProcessFile(h, ACE_OP_EXTRACT_REPLACE, dest_.c_str());
        _exit(4);  // never reached: the callback waits for the kill
    }
    close(pipeFds[1]);
    char c = 0;
    ASSERT_EQ(read(pipeFds[0], &c, 1), 1);
    close(pipeFds[0]);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(listTree(dest_), std::vector<std::string>{"big.bin"});
    EXPECT_EQ(readFile(dest_ + "/big.bin"), "the old content");

    // And the same archive extracts whole when left alone.
    const WalkResult r = extract(path, ACE_OP_EXTRACT_REPLACE);
    ASSERT_EQ(r.codes, std::vector<int32_t>{ACE_OK});
    EXPECT_EQ(fs::file_size(dest_ + "/big.bin"), 256u << 20);
    std::ifstream in(dest_ + "/big.bin", std::ios::binary);
    std::string chunk(1 << 20, '\0');
    bool same = true;
    for (std::uint64_t at = 0; same && in.read(chunk.data(), chunk.size()); at += chunk.size())
        for (std::size_t i = 0; i < chunk.size() && same; i += 509)
            same = chunk[i] == largeStoredByte(at + i);
    EXPECT_TRUE(same);
}

}  // namespace
