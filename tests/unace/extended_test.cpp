// The extended interface: version, error texts, user pointers, full entry
// records, decoding into a sink, the system's reasons.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>

#include "acewriter/acewriter.h"
#include "codec.h"
#include "testarchive.h"
#include "unace.h"

using namespace testace;

namespace {

// Drives the handle-based calls the way a host does: open an archive, read an entry, then decode,
// test or skip it, and close. The archives are built by the tests in a temporary folder that the
// fixture makes before each test and removes after it, and their larger contents come from
// generators that give the same bytes for the same arguments, so expected data is simply generated
// again. Where a failure of the system is needed, a forked child lowers its own resource limits
// and reports through its exit code, which leaves the parent's limits alone.
class Extended : public ::testing::Test {
protected:
    void SetUp() override { dir_ = makeTempDir(); }
    void TearDown() override { removeTree(dir_); }

    // Gives the path of the first volume, which for an archive in one piece is the whole of it.
    std::string write(const acewriter::Archive& a, const std::string& name = "a.ace") {
        return a.write(dir_ + "/" + name).front();
    }
    static ACEHandle open(const std::string& path, uint32_t mode = ACE_OPEN_EXTRACT,
                          ACEChangeVolumeProcEx volume = nullptr,
                          ACEProcessDataProcEx data = nullptr, void* user = nullptr) {
        ArchiveOpenRecord rec{};
        rec.ArchiveName = path.c_str();
        rec.OpenMode = mode;
        const ACEHandle h = ACEOpenArchiveEx(&rec, volume, data, user);
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns void.
        EXPECT_EQ(rec.OpenResult, ACE_OK) << path;
        return h;
    }
    std::string dir_;
};

// Numbered lines, 0 to 88 and round again, cut at exactly n bytes: text('a', 10) is "line a0", a
// newline and "li". A shorter text is the start of a longer one with the same seed.
std::string text(char seed, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i)
        s += std::string("line ") + seed + std::to_string(i % 89) + "\n";
    s.resize(n);
    return s;
}

// user must point to a std::string; a null one is passed only where the call is refused before any
// data comes. Bytes are appended, so callers clear the string between attempts.
int32_t collect(void* user, const void* data, size_t size) {
    static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
    return 1;
}

// Returning 0 stops the decode, which the caller then sees as ACE_STOP.
int32_t refuse(void*, const void*, size_t) { return 0; }

TEST(Version, MatchesTheHeader) {
    EXPECT_EQ(ACEVersion(), static_cast<uint32_t>(UNACE_VERSION));
    // The version packs three numbers into one: major from bit 16 up, minor in bits 8 to 15, patch
    // in the low byte, so 1.2.3 would be 0x010203.
    EXPECT_EQ(ACEVersion() >> 16, static_cast<uint32_t>(UNACE_VERSION_MAJOR));
    EXPECT_EQ((ACEVersion() >> 8) & 0xFF, static_cast<uint32_t>(UNACE_VERSION_MINOR));
    EXPECT_EQ(ACEVersion() & 0xFF, static_cast<uint32_t>(UNACE_VERSION_PATCH));
}

TEST(ErrorString, EveryCodeHasItsOwnText) {
    const int32_t codes[] = {ACE_OK,
                             ACE_ERR_MEMORY,
                             ACE_ERR_OPEN,
                             ACE_ERR_READ,
                             ACE_ERR_NOT_ACE,
                             ACE_ERR_PRECHECK,
                             ACE_ERR_BROKEN,
                             ACE_ERR_UNSUPPORTED,
                             ACE_ERR_WRITE,
                             ACE_ERR_CRC,
                             ACE_ERR_CREATE,
                             ACE_ERR_EXISTS,
                             ACE_ERR_UNSAFE_NAME,
                             ACE_ERR_PARAM,
                             ACE_ERR_VOLUME,
                             ACE_ERR_SOLID_CHAIN,
                             ACE_ERR_FOLDER_DATA,
                             ACE_END_ARCHIVE,
                             ACE_ERR_PASSWORD_NEEDED,
                             ACE_STOP};
    std::set<std::string> texts;
    // The text for a code that does not exist; a listed code that gives it has no text of its own.
    const std::string unknown = ACEErrorString(-7);
    for (int32_t c : codes) {
        ASSERT_NE(ACEErrorString(c), nullptr);
        const std::string t = ACEErrorString(c);
        EXPECT_FALSE(t.empty()) << c;
        EXPECT_NE(t, unknown) << c;
        texts.insert(t);
    }
    // A set drops duplicates, so two codes sharing a text would leave 19 entries for the 20 codes.
    EXPECT_EQ(texts.size(), std::size(codes));
    EXPECT_FALSE(unknown.empty());
    EXPECT_STREQ(ACEErrorString(-1), unknown.c_str());
    EXPECT_STREQ(ACEErrorString(17), unknown.c_str());
    EXPECT_STREQ(ACEErrorString(ACE_ERR_CRC), "CRC error: damaged data or wrong password");
}

// What the callbacks of one handle record; each handle gets its own through the user pointer.
struct Seen {
    std::vector<std::string> volumes;
    int blocks = 0;
};

int32_t onVolume(void* user, const char* name, int32_t state) {
    if (state == ACE_VOLUME_CONTINUE) static_cast<Seen*>(user)->volumes.push_back(name);
    return 1;
}

int32_t onData(void* user, uint32_t, int32_t) {
    ++static_cast<Seen*>(user)->blocks;
    return 1;
}

// Two archives open at once, walked in turns: each callback sees only its
// own archive's user pointer and volumes.
TEST_F(Extended, UserPointersKeepTwoArchivesApart) {
    acewriter::ArchiveOptions ao;
    ao.volumeSize = 20000;
    acewriter::Archive split(ao);
    acewriter::EntryOptions stored;
    stored.method = acewriter::Method::Stored;
    // Stored data does not shrink, so 50,000 bytes in volumes of 20,000 need at least three of
    // them.
    split.addFile("big.bin", text('s', 50000), stored);
    const std::vector<std::string> volumes = split.write(dir_ + "/s.ace");
    ASSERT_GE(volumes.size(), 3u);
    acewriter::Archive plain;
    plain.addFile("a.txt", text('a', 600000));
    const std::string other = write(plain, "p.ace");

    Seen s1, s2;
    const ACEHandle h1 = open(volumes.front(), ACE_OPEN_EXTRACT, onVolume, onData, &s1);
    const ACEHandle h2 = open(other, ACE_OPEN_EXTRACT, onVolume, onData, &s2);
    ACEEntryInfo i1{}, i2{};
    ASSERT_EQ(ACEReadEntryEx(h1, &i1), ACE_OK);
    ASSERT_EQ(ACEReadEntryEx(h2, &i2), ACE_OK);
    // h2 is decoded between the read and the decode of h1's entry, so callback state the two
    // handles shared would show up.
    EXPECT_EQ(ACEProcessFile(h2, ACE_OP_TEST, nullptr), ACE_OK);
    EXPECT_EQ(ACEProcessFile(h1, ACE_OP_TEST, nullptr), ACE_OK);
    EXPECT_EQ(ACEReadEntryEx(h1, &i1), ACE_END_ARCHIVE);
    EXPECT_EQ(ACEReadEntryEx(h2, &i2), ACE_END_ARCHIVE);
    ACECloseArchive(h1);
    ACECloseArchive(h2);
    // Equal lists mean that the first volume is reported as well, and each one once and in order.
    EXPECT_EQ(s1.volumes, volumes);
    EXPECT_EQ(s2.volumes, std::vector<std::string>{other});
    EXPECT_EQ(s1.blocks, 1);  // 50,000 bytes: one block
    // Two full blocks make 524,288 bytes, and the remaining 75,712 come in a third.
    EXPECT_EQ(s2.blocks, 3);  // 600,000 bytes in blocks of 256 KiB
}

// Everything ACEReadHeader cuts or leaves out, in full.
TEST_F(Extended, EntryInfoIsComplete) {
    acewriter::ArchiveOptions ao;
    ao.volumeSize = 30000;
    acewriter::Archive a(ao);
    acewriter::EntryOptions dir, lz, enc, stored, wide;
    // The upper half is the DOS date, the lower half the time. 0x5A2B gives year 45 after 1980,
    // month 1, day 11; 0x3C4D gives 7 hours, 34 minutes and 13 double seconds, which is the
    // 2025-01-11 07:34:26 expected below.
    dir.dosTime = 0x5A2B3C4Du;
    a.addDirectory("docs", dir);
    lz.dictBits = 15;
    lz.comment = "about it";
    lz.attributes = 0x21;
    a.addFile("docs\\" + std::string(300, 'n'), text('l', 5000), lz);
    enc.password = "pw";
    a.addFile("secret.txt", text('e', 100), enc);
    stored.method = acewriter::Method::Stored;
    a.addFile("split.bin", text('x', 70000), stored);
    wide.header64 = true;
    wide.method = acewriter::Method::Blocked;
    a.addFile("wide.txt", text('w', 100), wide);
    const std::vector<std::string> volumes = a.write(dir_ + "/i.ace");
    ASSERT_GE(volumes.size(), 3u);

    const ACEHandle h = open(volumes.front());
    ACEEntryInfo e{};
    ASSERT_EQ(ACEReadEntryEx(h, &e), ACE_OK);
    EXPECT_STREQ(e.Name, "docs");
    EXPECT_EQ(e.Flags, static_cast<uint32_t>(ACE_ENTRY_DIRECTORY));
    EXPECT_EQ(e.FileTime, 0x5A2B3C4Du);
    struct tm tm {};
    tm.tm_year = 2025 - 1900;
    tm.tm_mon = 0;
    tm.tm_mday = 11;
    tm.tm_hour = 7;
    tm.tm_min = 34;
    tm.tm_sec = 26;
    // DOS times are local and carry no daylight flag; -1 lets mktime work it out.
    tm.tm_isdst = -1;
    EXPECT_EQ(e.ModificationTime, static_cast<int64_t>(mktime(&tm)));

    ASSERT_EQ(ACEReadEntryEx(h, &e), ACE_OK);
    // The backslash of the archive comes out as a slash, and all 305 characters are there.
    EXPECT_EQ(std::string(e.Name), "docs/" + std::string(300, 'n'));
    EXPECT_STREQ(e.Comment, "about it");
    EXPECT_STREQ(e.VolumeName, volumes.front().c_str());
    EXPECT_EQ(e.UnpackedSize, 5000u);
    EXPECT_EQ(e.Attributes & 0x21u, 0x21u);
    EXPECT_EQ(e.Flags, 0u);
    EXPECT_EQ(e.CompressionType, 1u);
    EXPECT_EQ(e.DictionarySize, 1u << 15);
    std::string bytes;
    EXPECT_EQ(ACEExtractToSink(h, collect, &bytes), ACE_OK);
    EXPECT_EQ(bytes, text('l', 5000));

    ASSERT_EQ(ACEReadEntryEx(h, &e), ACE_OK);
    EXPECT_STREQ(e.Name, "secret.txt");
    EXPECT_EQ(e.Flags, static_cast<uint32_t>(ACE_ENTRY_ENCRYPTED));
    // Encrypted data is filled up to whole blocks of 8 bytes, whatever its length before
    // encryption.
    EXPECT_EQ(e.PackedSize % 8, 0u);

    ASSERT_EQ(ACEReadEntryEx(h, &e), ACE_OK);
    EXPECT_STREQ(e.Name, "split.bin");
    EXPECT_EQ(e.Flags,
              static_cast<uint32_t>(ACE_ENTRY_CONTINUED_TO));  // read from its first volume
    // The sum over all parts: 70,000 stored bytes do not fit into one volume of 30,000.
    EXPECT_EQ(e.PackedSize, 70000u);
    EXPECT_EQ(e.CompressionType, 0u);
    EXPECT_EQ(e.DictionarySize, 0u);
    const std::string splitData = text('x', 70000);
    EXPECT_EQ(e.Crc32, unace::aceCrc32(splitData.data(), splitData.size()));
    const uint32_t firstVolume = e.Volume;
    // Copied, because the next read overwrites the record.
    const std::string firstName = e.VolumeName;

    ASSERT_EQ(ACEReadEntryEx(h, &e), ACE_OK);
    EXPECT_STREQ(e.Name, "wide.txt");
    EXPECT_EQ(e.CompressionType, 2u);
    // The split entry was not processed, so the read had to pass its remaining parts and ends up
    // in a later volume.
    EXPECT_GT(e.Volume, firstVolume);
    EXPECT_NE(firstName, std::string(e.VolumeName));
    EXPECT_EQ(ACEReadEntryEx(h, &e), ACE_END_ARCHIVE);
    ACECloseArchive(h);
}

// 64-bit sizes, which the old record saturates.
TEST_F(Extended, SizesBeyondThirtyTwoBits) {
    StoredEntry huge{"huge.bin", "abcd"};
    // 5 GiB is 5,368,709,120, beyond the 4,294,967,295 a 32-bit field holds, while just 4 bytes
    // are stored.
    huge.claimedSize = 5ull << 30;
    const std::string path = dir_ + "/h.ace";
    writeFile(path, buildArchive({huge}));
    const ACEHandle h = open(path);
    ACEEntryInfo e{};
    ASSERT_EQ(ACEReadEntryEx(h, &e), ACE_OK);
    EXPECT_EQ(e.UnpackedSize, 5ull << 30);
    EXPECT_EQ(e.PackedSize, 4u);
    ACECloseArchive(h);
}

// The sink under the rules of ACE_OP_TEST.
TEST_F(Extended, SinkFollowsTheRulesOfTest) {
    acewriter::Archive a;
    acewriter::EntryOptions enc, bad;
    a.addFile("one.txt", text('1', 700000));
    enc.password = "pw";
    a.addFile("enc.txt", text('2', 3000), enc);
    bad.fault = acewriter::Fault::DataCrc;
    a.addFile("bad.txt", text('3', 3000), bad);
    const std::string path = write(a);

    ACEHandle h = open(path);
    ACEEntryInfo e{};
    EXPECT_EQ(ACEExtractToSink(h, collect, nullptr), ACE_ERR_PARAM);  // nothing read yet
    ASSERT_EQ(ACEReadEntryEx(h, &e), ACE_OK);
    std::string bytes;
    EXPECT_EQ(ACEExtractToSink(h, nullptr, &bytes), ACE_ERR_PARAM);
    // The refusing sink keeps no bytes, so the string is still empty when the second attempt fills
    // it.
    EXPECT_EQ(ACEExtractToSink(h, refuse, nullptr), ACE_STOP);
    EXPECT_EQ(ACEExtractToSink(h, collect, &bytes), ACE_OK);  // non-solid: again
    EXPECT_EQ(bytes, text('1', 700000));
    ASSERT_EQ(ACEReadEntryEx(h, &e), ACE_OK);
    bytes.clear();
    EXPECT_EQ(ACEExtractToSink(h, collect, &bytes), ACE_ERR_PASSWORD_NEEDED);
    ACESetPassword(h, "wrong");
    EXPECT_EQ(ACEExtractToSink(h, collect, &bytes), ACE_ERR_CRC);
    ACESetPassword(h, "pw");
    // The attempt with the wrong password may have delivered bytes before its checksum failed.
    bytes.clear();
    EXPECT_EQ(ACEExtractToSink(h, collect, &bytes), ACE_OK);
    EXPECT_EQ(bytes, text('2', 3000));
    ASSERT_EQ(ACEReadEntryEx(h, &e), ACE_OK);
    EXPECT_EQ(ACEExtractToSink(h, collect, &bytes), ACE_ERR_CRC);
    ACECloseArchive(h);

    h = open(path, ACE_OPEN_LIST);
    ASSERT_EQ(ACEReadEntryEx(h, &e), ACE_OK);
    // A handle opened for listing reads entries but does not decode them.
    EXPECT_EQ(ACEExtractToSink(h, collect, &bytes), ACE_ERR_PARAM);
    ACECloseArchive(h);
    EXPECT_EQ(ACEExtractToSink(h, collect, &bytes), ACE_ERR_PARAM);
}

// Into the caller's memory: every kind of entry gives its bytes, the ones
// decoded straight into the memory (compressed, first of their chain)
// write nothing past the entry, whatever its size and however it ends (a
// long match up to its last byte), and a solid entry after one decoded
// that way still finds the history it reaches into. Memory too small for
// the entry gives ACE_ERR_WRITE without a byte beyond it.
TEST_F(Extended, MemoryTakesTheEntryAndNothingBeyond) {
    // Words, then the first third again to the very end: the last bytes
    // come in long matches.
    const auto content = [](std::size_t n, unsigned seed) {
        std::string s;
        std::uint32_t v = seed;
        // The words fill n less a third of it, rounded down, and the copy brings it to n: 300
        // gives 200 and 100, 31 gives 21 and 10. The front part is never shorter than the copy, so
        // substr has enough to give.
        while (s.size() < n - n / 3) {
            v = v * 1664525u + 1013904223u;
            // The upper bits pick the word, since the low bits of such a generator repeat after
            // short periods.
            s += "w" + std::to_string((v >> 16) % 700) + (v % 7 ? " " : "\n");
        }
        s.resize(n - n / 3);
        s += s.substr(0, n - s.size());
        return s;
    };
    struct Case {
        acewriter::Method method;
        acewriter::Level level;
        bool solid;
    };
    const std::size_t sizes[] = {1, 2, 31, 64, 65, 300, 4099, 300000, 3u << 20};
    for (const Case c : {Case{acewriter::Method::Lz77, acewriter::Level::Fast, false},
                         Case{acewriter::Method::Lz77, acewriter::Level::Best, false},
                         Case{acewriter::Method::Blocked, acewriter::Level::Fast, false},
                         Case{acewriter::Method::Stored, acewriter::Level::Fast, false},
                         Case{acewriter::Method::Lz77, acewriter::Level::Fast, true}}) {
        acewriter::ArchiveOptions ao;
        ao.solid = c.solid;
        acewriter::Archive a(ao);
        acewriter::EntryOptions o;
        o.method = c.method;
        o.level = c.level;
        std::vector<std::string> contents;
        for (std::size_t k = 0; k < std::size(sizes); ++k) {
            // In the solid chain the second half of the entry before goes in front, so sizes grow
            // beyond the table: entry 1 is 1 + 2 = 3 bytes. The later checks therefore use the
            // size of the contents and not that of the table.
            contents.push_back(content(sizes[k], static_cast<unsigned>(k + 1)));
            // In the solid chain each entry begins with the last one's end.
            if (c.solid && k > 0)
                contents.back() =
                    contents[k - 1].substr(contents[k - 1].size() / 2) + contents.back();
            a.addFile("e" + std::to_string(k), contents.back(), o);
        }
        const std::string path = write(
            a, "m" + std::to_string(static_cast<int>(c.method)) + std::to_string(c.solid) + ".ace");
        // Fast and Best of the same method give the same path, so the level is needed to tell a
        // failure's case.
        const std::string what = path + " " + std::to_string(static_cast<int>(c.level));
        const ACEHandle h = open(path);
        ACEEntryInfo e{};
        constexpr std::size_t kGuard = 128;
        for (const std::string& want : contents) {
            ASSERT_EQ(ACEReadEntryEx(h, &e), ACE_OK) << what;
            // The memory ends where the entry does, a guard after it.
            std::vector<std::uint8_t> memory(want.size() + kGuard, 0xA5);
            // The call is told only the entry's size, not that there are guard bytes behind it.
            ASSERT_EQ(ACEExtractToMemory(h, memory.data(), want.size()), ACE_OK)
                << what << " " << e.Name;
            EXPECT_EQ(std::string(memory.begin(), memory.begin() + static_cast<long>(want.size())),
                      want)
                << what << " " << e.Name;
            EXPECT_EQ(std::vector<std::uint8_t>(memory.end() - kGuard, memory.end()),
                      std::vector<std::uint8_t>(kGuard, 0xA5))
                << what << " " << e.Name << ": written past the entry";
        }
        ACECloseArchive(h);
    }

    // Too small, and the checks of a call.
    acewriter::Archive a;
    a.addFile("big.txt", content(100000, 9));
    const std::string path = write(a, "small.ace");
    const ACEHandle h = open(path);
    ACEEntryInfo e{};
    std::vector<std::uint8_t> memory(100000, 0x5A);
    EXPECT_EQ(ACEExtractToMemory(h, memory.data(), memory.size()), ACE_ERR_PARAM);  // none read
    ASSERT_EQ(ACEReadEntryEx(h, &e), ACE_OK);
    EXPECT_EQ(ACEExtractToMemory(h, nullptr, 100000), ACE_ERR_PARAM);
    // One byte short; the last element lies outside the size given and must keep its fill.
    EXPECT_EQ(ACEExtractToMemory(h, memory.data(), 99999), ACE_ERR_WRITE);
    EXPECT_EQ(memory.back(), 0x5A);
    EXPECT_EQ(ACEExtractToMemory(h, memory.data(), memory.size()), ACE_OK);  // non-solid: again
    EXPECT_EQ(std::string(memory.begin(), memory.end()), content(100000, 9));
    ACECloseArchive(h);
    EXPECT_EQ(ACEExtractToMemory(h, memory.data(), memory.size()), ACE_ERR_PARAM);
}

// In a solid archive each entry is decoded once, as by ACE_OP_TEST.
TEST_F(Extended, SolidEntriesGoToTheSinkOnce) {
    acewriter::ArchiveOptions ao;
    ao.solid = true;
    acewriter::Archive a(ao);
    a.addFile("a.txt", text('a', 20000));
    // b.txt opens with all of a.txt, so it can be packed as a reach back into the history a.txt
    // leaves.
    a.addFile("b.txt", text('a', 20000) + text('b', 100));
    const std::string path = write(a);
    const ACEHandle h = open(path);
    ACEEntryInfo e{};
    ASSERT_EQ(ACEReadEntryEx(h, &e), ACE_OK);
    EXPECT_NE(e.Flags & ACE_ENTRY_SOLID, 0u);
    ASSERT_EQ(ACEReadEntryEx(h, &e), ACE_OK);  // a.txt decoded on the way
    std::string bytes;
    EXPECT_EQ(ACEExtractToSink(h, collect, &bytes), ACE_OK);
    EXPECT_EQ(bytes, text('a', 20000) + text('b', 100));
    // Decoding it moved the solid history on, so a second pass over the same entry is refused.
    EXPECT_EQ(ACEExtractToSink(h, collect, &bytes), ACE_ERR_PARAM);
    ACECloseArchive(h);
}

// The system's reason, where a failure has one.
TEST_F(Extended, LastErrorTextGivesTheSystemsReason) {
    ArchiveOpenRecord rec{};
    const std::string missing = dir_ + "/missing.ace";
    rec.ArchiveName = missing.c_str();
    EXPECT_EQ(ACEOpenArchiveEx(&rec, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(rec.OpenResult, ACE_ERR_OPEN);
    // A failed open returns no handle, so its reason is asked for with handle 0; the next
    // successful open clears it, as checked below.
    EXPECT_EQ(ACELastErrorText(0), "cannot open " + missing + ": " + std::strerror(ENOENT));

    acewriter::Archive a;
    a.addFile("f\\g.txt", "g");
    a.addFile("h.txt", text('h', 200000));
    const std::string path = write(a);
    const std::string dest = dir_ + "/out";
    std::filesystem::create_directory(dest);
    // Extracting f\g.txt needs a folder f, and this file in its place makes the system answer
    // ENOTDIR.
    writeFile(dest + "/f", "a file where a folder must go");

    const ACEHandle h = open(path);
    EXPECT_STREQ(ACELastErrorText(0), "");  // the open worked
    ACEEntryInfo e{};
    ASSERT_EQ(ACEReadEntryEx(h, &e), ACE_OK);
    EXPECT_EQ(ACEProcessFile(h, ACE_OP_EXTRACT, dest.c_str()), ACE_ERR_CREATE);
    EXPECT_EQ(ACELastErrorText(h),
              "cannot create folder " + dest + "/f: " + std::strerror(ENOTDIR));
    ASSERT_EQ(ACEReadEntryEx(h, &e), ACE_OK);
    // A successful read clears the reason of the failure before it.
    EXPECT_STREQ(ACELastErrorText(h), "");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default SIGXFSZ ends the process; ignored, it lets the write past the limit fail with
        // EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &lim);
        const int32_t code = ACEProcessFile(h, ACE_OP_EXTRACT, dest.c_str());
        const std::string why = "cannot write " + dest + "/h.txt: " + std::strerror(EFBIG);
        // _exit leaves without running the parent's exit handlers or flushing its buffered output
        // a second time in the child.
        _exit(code == ACE_ERR_WRITE && ACELastErrorText(h) == why ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ACEProcessFile(h, ACE_OP_TEST, nullptr), ACE_OK);
    EXPECT_STREQ(ACELastErrorText(h), "");
    ACECloseArchive(h);
    EXPECT_STREQ(ACELastErrorText(h), "");  // closed: unknown handle
    // h.txt is absent: the child's failed write left no partial file, and the test operation after
    // it wrote none.
    EXPECT_EQ(listTree(dest), std::vector<std::string>{"f"});
}

// A volume opened again while its entry is decoded, with every descriptor
// taken: the reason is the open, not "read error".
TEST_F(Extended, AVolumeThatCannotBeOpenedAgainSaysWhy) {
    const std::string data = text('v', 30000);
    const std::vector<std::string> vols =
        writeSplitStored(dir_ + "/split.ace", "split.txt", data, 3, {"after.txt", "after"});
    // Decoded once beforehand on a handle of its own: a sanitizer's run time
    // (UBSan's vptr check) needs descriptors the first time it meets a type,
    // and the child below has none to spare.
    const ACEHandle warm = open(vols.front());
    ACEEntryInfo e{};
    ASSERT_EQ(ACEReadEntryEx(warm, &e), ACE_OK);
    EXPECT_EQ(ACEProcessFile(warm, ACE_OP_TEST, nullptr), ACE_OK);
    ACECloseArchive(warm);
    const ACEHandle h = open(vols.front());
    ASSERT_EQ(ACEReadEntryEx(h, &e), ACE_OK);  // the first volumes are closed again
    ASSERT_NE(e.Flags & ACE_ENTRY_CONTINUED_TO, 0u);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // dup returns the lowest free number, so every descriptor below next is in use. With next
        // = 5 the limit allows 0 to 4, all taken, and a further open fails with EMFILE.
        const int next = ::dup(0);
        ::close(next);
        struct rlimit lim = {static_cast<rlim_t>(next), static_cast<rlim_t>(next)};
        setrlimit(RLIMIT_NOFILE, &lim);
        const int32_t code = ACEProcessFile(h, ACE_OP_TEST, nullptr);
        const std::string why = "cannot open " + vols.front() + ": " + std::strerror(EMFILE);
        // 2 tells a decode that worked in spite of the limit from a wrong code or text, which
        // gives 1.
        _exit(code == ACE_ERR_OPEN && ACELastErrorText(h) == why ? 0 : code == ACE_OK ? 2 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
    // With descriptors to spare the same entry decodes.
    EXPECT_EQ(ACEProcessFile(h, ACE_OP_TEST, nullptr), ACE_OK);
    ACECloseArchive(h);
}

}  // namespace

namespace {

// The offsets one walk gives lead another handle straight to the same
// entries, in any order, and each decodes there; a solid archive and
// offsets outside the volume are refused.
TEST_F(Extended, SeekToAnEntryAnotherWalkFound) {
    acewriter::Archive a;
    a.setComment("comment");
    // Sizes run from 0 to 15,000 in steps of 3,000, so e0.txt is an empty entry.
    for (int i = 0; i < 6; ++i)
        a.addFile("e" + std::to_string(i) + ".txt", text('a' + i, 3000 * i));
    a.addDirectory("folder");
    const std::string path = write(a);
    const ACEHandle walk = open(path, ACE_OPEN_LIST);
    std::vector<std::pair<uint64_t, std::string>> found;
    ACEEntryInfo info{};
    // The offset has to be taken before the read, since it leads to the entry that the next read
    // returns.
    for (uint64_t at = ACETellEntry(walk); ACEReadEntryEx(walk, &info) == ACE_OK;
         at = ACETellEntry(walk)) {
        found.emplace_back(at, info.Name);
        ASSERT_EQ(ACEProcessFile(walk, ACE_OP_SKIP, nullptr), ACE_OK);
    }
    ACECloseArchive(walk);
    ASSERT_EQ(found.size(), 7u);
    const ACEHandle h = open(path);
    // Backwards, so each seek goes against the direction of the walk; k-- > 0 ends the loop after
    // entry 0 although k is unsigned.
    for (std::size_t k = found.size(); k-- > 0;) {
        ASSERT_EQ(ACESeekEntry(h, found[k].first), ACE_OK);
        ASSERT_EQ(ACEReadEntryEx(h, &info), ACE_OK);
        EXPECT_EQ(info.Name, found[k].second);
        std::string bytes;
        ASSERT_EQ(ACEExtractToSink(h, collect, &bytes), ACE_OK) << found[k].second;
        // Entry 6 is the folder: its decode succeeds and there are no contents to compare.
        if (k < 6) {
            EXPECT_EQ(bytes, text('a' + static_cast<char>(k), 3000 * k));
        }
        // The walk goes on after the entry found there.
        EXPECT_EQ(ACEReadEntryEx(h, &info), k + 1 < found.size() ? ACE_OK : ACE_END_ARCHIVE);
    }
    EXPECT_EQ(ACESeekEntry(h, 0), ACE_ERR_PARAM);
    EXPECT_EQ(ACESeekEntry(h, UINT64_MAX), ACE_ERR_PARAM);
    EXPECT_EQ(ACESeekEntry(0, found[0].first), ACE_ERR_PARAM);
    // The value for an unknown handle is itself an offset that ACESeekEntry refuses.
    EXPECT_EQ(ACETellEntry(0), UINT64_MAX);
    ACECloseArchive(h);

    acewriter::ArchiveOptions so;
    so.solid = true;
    acewriter::Archive s(so);
    s.addFile("a.txt", text('s', 100));
    s.addFile("b.txt", text('t', 100));
    const ACEHandle sh = open(write(s, "solid.ace"));
    // Even the offset the handle stands at is refused, because entries of a solid archive build on
    // the ones before them.
    EXPECT_EQ(ACESeekEntry(sh, ACETellEntry(sh)), ACE_ERR_PARAM);
    ACECloseArchive(sh);
}

}  // namespace
