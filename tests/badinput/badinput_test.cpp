// Bad input, table-driven: every archive of the table is cut at every
// point (a dense sample for the large ones) and has single bits flipped
// across its headers and the first bytes of each entry's data. Every case
// is extracted through the C interface and must end with a result code the
// interface promises, within a bounded walk, having written nothing outside
// the destination, left no temporary file, and put no file under an
// entry's name unless the entry succeeded with the right bytes.
// A full disk (a file-size limit in a forked child) gives ACE_ERR_WRITE and
// leaves the file it would have replaced intact.
#include <gtest/gtest.h>

#include "CaseNames.h"
#include "Fixtures.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "acewriter/acewriter.h"
#include "acewriter/sample_text.h"
#include "unace.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPassword = "bad input";

std::string readAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void writeAll(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string text(std::size_t n, unsigned seed) { return acewriter::sampleText(n, seed); }

std::string binary(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    unsigned x = seed;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(i % 7 == 0 ? 0xE8 : (x >> 24) & 0x1F);
    }
    return s;
}

// One archive of the table: its volumes, and for writer-made ones the
// bytes each file entry must extract to.
struct Subject {
    std::string name;
    std::vector<std::string> volumes;
    std::map<std::string, std::string> contents;  // entry name ('/') -> bytes; empty for fixtures
    std::string password;
};

Subject written(const std::string& name, const acewriter::ArchiveOptions& ao,
                const std::vector<std::pair<std::string, std::string>>& files,
                const acewriter::EntryOptions& eo) {
    Subject s;
    s.name = name;
    s.password = eo.password;
    acewriter::Archive a(ao);
    a.addDirectory("dir", eo);
    for (const auto& [n, bytes] : files) {
        a.addFile(n, bytes, eo);
        std::string slashed = n;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        s.contents[slashed] = bytes;
    }
    for (const auto& v : a.build()) s.volumes.emplace_back(v.begin(), v.end());
    return s;
}

std::vector<Subject> subjects() {
    std::vector<Subject> out;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"dir\\one.txt", text(700, 1)},
        {"two.bin", binary(900, 2)},
        {"empty.txt", ""},
        {"three.txt", text(400, 3)},
    };
    acewriter::EntryOptions eo;
    eo.level = acewriter::Level::Fast;
    eo.dictBits = 15;
    acewriter::ArchiveOptions plain;

    eo.method = acewriter::Method::Stored;
    out.push_back(written("stored", plain, files, eo));
    eo.method = acewriter::Method::Lz77;
    out.push_back(written("lz77", plain, files, eo));
    eo.method = acewriter::Method::Blocked;
    out.push_back(written("blocked", plain, files, eo));
    {
        acewriter::EntryOptions exe = eo;
        exe.submode = acewriter::Submode::Exe;
        out.push_back(written("blocked_exe", plain, {{"code.exe", binary(1500, 4)}}, exe));
        acewriter::EntryOptions sound = eo;
        sound.submode = acewriter::Submode::Sound;
        sound.soundMode = 4;
        out.push_back(written("blocked_sound", plain, {{"sound.raw", binary(1500, 5)}}, sound));
    }
    acewriter::ArchiveOptions solid;
    solid.solid = true;
    eo.method = acewriter::Method::Lz77;
    out.push_back(written("solid", solid, files, eo));
    {
        acewriter::EntryOptions enc = eo;
        enc.password = kPassword;
        out.push_back(written("encrypted", plain, files, enc));
    }
    acewriter::ArchiveOptions volumes;
    volumes.volumeSize = 900;
    out.push_back(written("multivolume", volumes, files, eo));

    const fs::path fixtures = UNACE_FIXTURES;
    const char* fixtureNames[] = {
        "v1/ALCHT.ACE",         "v1/Patch.ace",         "v1/trps.ace",   "v1/ZGFX2.ace",
        "v1/onefile.ace",       "v1/zdir.ace",          "v1/passwd.ace", "v1/dirtraversal1.ace",
        "v1/dirtraversal2.ace", "v1/out_of_bounds.ace", "v2/dir2.ace",   "v2/passwd2.ace",
        "v1/multivolume.ace"};
    for (const char* f : fixtureNames) {
        Subject s;
        s.name = f;
        s.password = "1234";
        if (!vektest::HaveFixtures()) {  // kept, to be reported as skipped
            out.push_back(s);
            continue;
        }
        s.volumes.push_back(readAll(fixtures / f));
        if (std::string(f) == "v1/multivolume.ace") {
            s.volumes.push_back(readAll(fixtures / "v1/multivolume.c00"));
            s.volumes.push_back(readAll(fixtures / "v1/multivolume.c01"));
        }
        out.push_back(s);
    }
    return out;
}

// Offsets of the block headers in one volume, by the block framing alone
// (HEAD_CRC, HEAD_SIZE, HEAD_TYPE, HEAD_FLAGS, [ADDSIZE]), with each
// header's length and the length of the data after it.
struct Block {
    std::size_t at, headerSize, dataSize;
};

std::vector<Block> blocks(const std::string& v) {
    std::vector<Block> out;
    std::size_t pos = 0;
    auto u16 = [&](std::size_t i) {
        return static_cast<std::size_t>(static_cast<unsigned char>(v[i]) |
                                        static_cast<unsigned char>(v[i + 1]) << 8);
    };
    while (pos + 7 <= v.size()) {
        const std::size_t size = u16(pos + 2);
        const std::size_t flags = u16(pos + 5);
        std::size_t add = 0;
        if ((flags & 1) && pos + 11 <= v.size())
            for (int i = 3; i >= 0; --i)
                add = add << 8 | static_cast<unsigned char>(v[pos + 7 + i]);
        out.push_back({pos, 4 + size, add});
        pos += 4 + size + add;
    }
    return out;
}

bool promised(int32_t c) {
    return (c >= ACE_OK && c <= ACE_ERR_SOLID_CHAIN && c != 5) || c == ACE_END_ARCHIVE ||
           c == ACE_ERR_PASSWORD_NEEDED || c == ACE_STOP;
}

int32_t noVolumePrompt(const char*, int32_t state) { return state == ACE_VOLUME_CONTINUE ? 1 : 0; }

// The folder of one case: in/ holds the volumes, x/out/ is the
// destination, so that an escape by one '..' still lands inside.
class Sandbox {
public:
    Sandbox() {
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        root_ = base / ("vek-badinput-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    ~Sandbox() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const fs::path& root() const { return root_; }
    fs::path in() const { return root_ / "box" / "in"; }
    fs::path dest() const { return root_ / "box" / "x" / "out"; }

    // Writes the volumes as in/case.ace, case.c00 ...; returns the first.
    std::string prepare(const std::vector<std::string>& volumes) {
        std::error_code ec;
        fs::remove_all(root_ / "box", ec);
        fs::create_directories(in());
        fs::create_directories(dest());
        volumeNames_.clear();
        for (std::size_t i = 0; i < volumes.size(); ++i) {
            char name[32];
            if (i == 0) std::snprintf(name, sizeof name, "case.ace");
            else std::snprintf(name, sizeof name, "case.c%02zu", i - 1);
            writeAll(in() / name, volumes[i]);
            volumeNames_.insert(name);
        }
        return (in() / "case.ace").string();
    }

    // What exists outside the destination that should not, and temporary
    // files and links inside it.
    std::vector<std::string> strays() const {
        std::vector<std::string> out;
        for (auto it = fs::recursive_directory_iterator(root_);
             it != fs::recursive_directory_iterator(); ++it) {
            const std::string r = fs::relative(it->path(), root_).generic_string();
            if (r == "box" || r == "box/in" || r == "box/x" || r == "box/x/out") continue;
            if (r.rfind("box/in/", 0) == 0 && volumeNames_.count(r.substr(7))) continue;
            if (r.rfind("box/x/out/", 0) != 0) {
                out.push_back("outside: " + r);
                continue;
            }
            if (it->path().filename().string().rfind(".unace-", 0) == 0)
                out.push_back("temporary: " + r);
            if (it->is_symlink()) out.push_back("link: " + r);
        }
        return out;
    }

private:
    fs::path root_;
    std::set<std::string> volumeNames_;
};

// Extracts a damaged copy and checks every promise; failures name the case.
void extractCase(Sandbox& box, const Subject& s, const std::vector<std::string>& volumes,
                 const std::string& what) {
    const std::string path = box.prepare(volumes);
    const std::string dest = box.dest().string();
    ArchiveOpenRecord open;
    std::memset(&open, 0, sizeof open);
    char comment[512];
    open.ArchiveName = path.c_str();
    open.OpenMode = ACE_OPEN_EXTRACT;
    open.CommentBuffer = comment;
    open.CommentBufferSize = sizeof comment;
    open.ChangeVolumeCallback = noVolumePrompt;
    const ACEHandle h = ACEOpenArchive(&open);
    ASSERT_TRUE(promised(open.OpenResult)) << what << ": open gave " << open.OpenResult;
    if (open.OpenResult != ACE_OK) {
        ACECloseArchive(h);
        const auto strays = box.strays();
        ASSERT_TRUE(strays.empty()) << what << ": " << strays.front();
        return;
    }
    if (!s.password.empty()) ACESetPassword(h, s.password.c_str());
    EntryHeaderRecord e;
    std::memset(&e, 0, sizeof e);
    std::map<std::string, int32_t> results;
    int32_t code;
    int walked = 0;
    while ((code = ACEReadHeader(h, &e)) == ACE_OK) {
        ASSERT_LT(++walked, 10000) << what << ": the walk does not end";
        const int32_t r = ACEProcessFile(h, ACE_OP_EXTRACT, dest.c_str());
        ASSERT_TRUE(promised(r) && r != ACE_END_ARCHIVE)
            << what << ": " << e.FileName << " gave " << r;
        // A name seen twice (a damaged name may repeat another) keeps its
        // first result: the first file under it is the one checked.
        results.emplace(e.FileName, r);
    }
    ASSERT_TRUE(promised(code)) << what << ": the walk ended with " << code;
    ACECloseArchive(h);

    const auto strays = box.strays();
    ASSERT_TRUE(strays.empty()) << what << ": " << strays.front();
    // Writer-made entries: a file under an entry's name only after success,
    // and then with exactly the entry's bytes.
    for (const auto& [name, bytes] : s.contents) {
        const fs::path target = box.dest() / name;
        const auto r = results.find(name);
        const bool ok = r != results.end() && r->second == ACE_OK;
        std::error_code ec;
        if (!ok) {
            if (fs::is_regular_file(target, ec)) {
                // Another entry may have produced this name (a flipped bit
                // in a name); then its bytes are those of a real entry.
                const std::string got = readAll(target);
                bool known = false;
                for (const auto& [other, b] : s.contents)
                    known = known || (got == b && results.count(other));
                EXPECT_TRUE(known) << what << ": " << name << " exists although it failed";
            }
        } else if (!fs::is_directory(target, ec)) {
            EXPECT_EQ(readAll(target), bytes)
                << what << ": " << name << " succeeded with wrong bytes";
        }
    }
}

// Blocks whose headers and first data bytes get every bit flipped, and
// bytes after each header that are cut at one by one in large volumes.
// Sets larger than kLargeSet take long to extract, and get fewer cases.
constexpr std::size_t kFlippedDataBytes = 32;
constexpr std::size_t kSmallVolume = 4096;
constexpr std::size_t kLargeSet = 64 * 1024;

std::size_t flippedBlocks(const Subject& s) {
    std::size_t total = 0;
    for (const auto& v : s.volumes) total += v.size();
    return total > kLargeSet ? 2 : 4;
}
std::size_t cutSamples(const Subject& s) {
    std::size_t total = 0;
    for (const auto& v : s.volumes) total += v.size();
    return total > kLargeSet ? 150 : 400;
}

// Cut points: every byte of small volumes; of large ones every byte of the
// first blocks' headers and the bytes right after them, plus an even sample.
std::vector<std::size_t> cutPoints(const Subject& s, const std::string& v) {
    std::set<std::size_t> at;
    if (v.size() <= kSmallVolume) {
        for (std::size_t i = 0; i < v.size(); ++i) at.insert(i);
    } else {
        const auto bs = blocks(v);
        for (std::size_t k = 0; k < bs.size() && k < flippedBlocks(s); ++k)
            for (std::size_t i = 0; i < bs[k].headerSize + kFlippedDataBytes; ++i)
                at.insert(bs[k].at + i);
        const std::size_t step = v.size() / cutSamples(s) + 1;
        for (std::size_t i = 0; i < v.size(); i += step) at.insert(i);
    }
    std::vector<std::size_t> out;
    for (std::size_t i : at)
        if (i < v.size()) out.push_back(i);
    return out;
}

class BadInput : public ::testing::TestWithParam<Subject> {};

TEST_P(BadInput, EveryTruncationEndsCleanly) {
    const Subject& s = GetParam();
    if (s.volumes.empty()) VEK_SKIP_WITHOUT_FIXTURES();
    Sandbox box;
    for (std::size_t vol = 0; vol < s.volumes.size(); ++vol) {
        for (std::size_t cut : cutPoints(s, s.volumes[vol])) {
            std::vector<std::string> volumes = s.volumes;
            volumes[vol].resize(cut);
            extractCase(
                box, s, volumes,
                s.name + " volume " + std::to_string(vol) + " cut at " + std::to_string(cut));
            if (HasFatalFailure()) return;
        }
    }
}

TEST_P(BadInput, SingleBitFlipsInHeadersAndFirstBlocksEndCleanly) {
    const Subject& s = GetParam();
    if (s.volumes.empty()) VEK_SKIP_WITHOUT_FIXTURES();
    Sandbox box;
    for (std::size_t vol = 0; vol < s.volumes.size(); ++vol) {
        const std::string& v = s.volumes[vol];
        std::set<std::size_t> bytes;
        const auto bs = blocks(v);
        for (std::size_t k = 0; k < bs.size() && k < flippedBlocks(s); ++k) {
            const Block& b = bs[k];
            for (std::size_t i = 0; i < b.headerSize; ++i) bytes.insert(b.at + i);
            for (std::size_t i = 0; i < std::min(b.dataSize, kFlippedDataBytes); ++i)
                bytes.insert(b.at + b.headerSize + i);
        }
        for (std::size_t at : bytes) {
            if (at >= v.size()) continue;
            for (int bit = 0; bit < 8; ++bit) {
                std::vector<std::string> volumes = s.volumes;
                volumes[vol][at] = static_cast<char>(volumes[vol][at] ^ (1 << bit));
                extractCase(box, s, volumes,
                            s.name + " volume " + std::to_string(vol) + " byte " +
                                std::to_string(at) + " bit " + std::to_string(bit));
                if (HasFatalFailure()) return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Archives, BadInput, ::testing::ValuesIn(subjects()),
                         vektest::NamedBy<&Subject::name>());

// A full disk, as a file-size limit in a child: the entry fails with
// ACE_ERR_WRITE, the file it was to replace keeps its bytes, and no
// temporary file is left.
TEST(BadInputDisk, FullDiskGivesWriteErrorAndKeepsTheTarget) {
    Sandbox box;
    acewriter::Archive a;
    acewriter::EntryOptions eo;
    eo.level = acewriter::Level::Fast;
    const std::string big = text(3 << 20, 9);
    a.addFile("big.txt", big, eo);
    std::vector<std::string> volumes;
    for (const auto& v : a.build()) volumes.emplace_back(v.begin(), v.end());
    const std::string path = box.prepare(volumes);
    const fs::path target = box.dest() / "big.txt";
    const std::string old = "the file that was there before\n";
    writeAll(target, old);

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {1 << 20, 1 << 20};  // 1 MiB a file
        ::setrlimit(RLIMIT_FSIZE, &lim);
        ArchiveOpenRecord open;
        std::memset(&open, 0, sizeof open);
        open.ArchiveName = path.c_str();
        open.OpenMode = ACE_OPEN_EXTRACT;
        const ACEHandle h = ACEOpenArchive(&open);
        EntryHeaderRecord e;
        std::memset(&e, 0, sizeof e);
        int32_t r = -1;
        if (open.OpenResult == ACE_OK && ACEReadHeader(h, &e) == ACE_OK)
            r = ACEProcessFile(h, ACE_OP_EXTRACT_REPLACE, box.dest().c_str());
        ACECloseArchive(h);
        ::_exit(r == ACE_ERR_WRITE ? 0 : 100 + (r & 0x7F));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the extracting child died";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "result code " << WEXITSTATUS(status) - 100 << ", not ACE_ERR_WRITE";
    EXPECT_EQ(readAll(target), old);
    const auto strays = box.strays();
    EXPECT_TRUE(strays.empty()) << strays.front();
}

}  // namespace
