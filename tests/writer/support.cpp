// support.cpp - scratch folders, read-back through the C interface, data.
#include "support.h"

#include "unace.h"

#include <unistd.h>

#include "acewriter/sample_text.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace writertest {

// Gives each writer test its own folder, reads archives back into memory and produces repeatable
// test data. A test gets an empty folder before its body runs, and extractAll unpacks an archive
// into a destination folder, then hands that folder to readTree, so the result can be compared
// with what was packed. The generators share no state: each one seeds its own random engine or
// takes a seed, so equal arguments give equal bytes.
void ScratchTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (auto& c : name)
        if (c == '/') c = '_';
    // The pid keeps runs from several build folders apart.
    dir_ = (fs::path(::testing::TempDir()) / ("acewriter-" + std::to_string(getpid()) + "-" + name))
               .string();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
}

void ScratchTest::TearDown() {
    // A failed test keeps its folder, so its archives and extracted files can still be looked at.
    if (HasFailure()) return;
    std::error_code ec;
    fs::remove_all(dir_, ec);
    if (ec) std::system(("rm -rf '" + dir_ + "'").c_str());  // trees deeper than PATH_MAX
}

Tree readTree(const std::string& root) {
    Tree t;
    // A missing root gives an empty tree, the same result as an empty folder.
    if (!fs::exists(root)) return t;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string rel = it->path().lexically_relative(root).generic_string();
        const bool dir = it->is_directory(ec);
        if (ec) break;
        if (dir) {
            t.dirs.insert(rel);
        } else {
            std::ifstream f(it->path(), std::ios::binary);
            t.files[rel] =
                Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        }
    }
    // A walk that breaks off adds an entry no real tree would have, so a partial listing does not
    // compare equal to the expected one.
    if (ec) t.files["(unreadable: " + ec.message() + ")"] = {};
    return t;
}

ReadBack extractAll(const std::string& archive, const std::string& dest,
                    const std::string& password) {
    ReadBack r;
    fs::create_directories(dest);
    std::vector<char> comment(65536, 0), extra(65536, 0);
    ArchiveOpenRecord open{};
    open.ArchiveName = archive.c_str();
    open.OpenMode = ACE_OPEN_EXTRACT;
    open.CommentBuffer = comment.data();
    open.CommentBufferSize = static_cast<std::uint32_t>(comment.size());
    const ACEHandle h = ACEOpenArchive(&open);
    r.openResult = open.OpenResult;
    // When opening fails nothing is extracted: names and tree stay empty, and both result codes
    // carry the open error.
    if (open.OpenResult != ACE_OK) {
        r.firstError = open.OpenResult;
        ACECloseArchive(h);
        return r;
    }
    r.comment.assign(comment.data(), open.CommentSize);
    // Keeps the first failure only; later codes do not overwrite it.
    auto note = [&](int code) {
        if (code != ACE_OK && r.firstError == 0) r.firstError = code;
    };
    for (;;) {
        EntryHeaderRecord entry{};
        // The buffer is shared by all entries, so it is cleared each time; otherwise the test on
        // extra[0] could pick up the comment of an earlier entry.
        std::fill(extra.begin(), extra.end(), 0);
        entry.ExtraBuffer = extra.data();
        entry.ExtraBufferSize = static_cast<std::uint32_t>(extra.size());
        const int code = ACEReadHeader(h, &entry);
        if (code == ACE_END_ARCHIVE) break;
        if (code != ACE_OK) {
            note(code);
            break;
        }
        r.names.push_back(entry.FileName);
        if (extra[0]) r.entryComments[entry.FileName] = extra.data();
        int done = ACEProcessFile(h, ACE_OP_EXTRACT, dest.c_str());
        // The password is given only after the library asks for it, and the same entry is then
        // processed once more. With an empty password the request itself is recorded as the error.
        if (done == ACE_ERR_PASSWORD_NEEDED && !password.empty()) {
            ACESetPassword(h, password.c_str());
            done = ACEProcessFile(h, ACE_OP_EXTRACT, dest.c_str());
        }
        note(done);
        if (done != ACE_OK) break;
    }
    ACECloseArchive(h);
    // Read even after a failed entry, so the tree shows what had been written up to that point.
    r.tree = readTree(dest);
    return r;
}

Bytes text(std::size_t n, unsigned seed) {
    const std::string s = acewriter::sampleText(n, seed, true);
    return Bytes(s.begin(), s.end());
}

Bytes noise(std::size_t n, unsigned seed) {
    // The output sequence of mt19937 is fixed by the C++ standard, so a seed gives the same bytes
    // on every platform.
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

namespace {
// Appends the low n bytes of x, least significant first: x = 0x1234 with n = 2 adds 34 12.
void le(Bytes& v, std::uint32_t x, int n) {
    for (int i = 0; i < n; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}
void tag(Bytes& v, const char* t) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(t[i]));
}
}  // namespace

Bytes wav(std::size_t frames, unsigned channels, unsigned bits) {
    const unsigned bytesPer = bits / 8;
    const std::uint32_t dataSize = static_cast<std::uint32_t>(frames * channels * bytesPer);
    Bytes v;
    tag(v, "RIFF");
    // The RIFF size leaves out its own 8 leading bytes, so the 44-byte header counts as 36. 1000
    // stereo frames of 16 bits hold 4000 data bytes and give 4036 here.
    le(v, 36 + dataSize, 4);
    tag(v, "WAVE");
    tag(v, "fmt ");
    le(v, 16, 4);
    le(v, 1, 2);
    le(v, channels, 2);
    le(v, 22050, 4);
    le(v, 22050 * channels * bytesPer, 4);
    le(v, channels * bytesPer, 2);
    le(v, bits, 2);
    tag(v, "data");
    le(v, dataSize, 4);
    std::mt19937 rng(7);
    for (std::size_t i = 0; i < frames; ++i)
        for (unsigned c = 0; c < channels; ++c) {
            // Two sines plus a little noise. The sum stays within about 0.925 of zero, so scaling
            // by 120 or 30000 cannot overflow an 8-bit or 16-bit sample.
            const double s = std::sin(static_cast<double>(i) * (0.031 + 0.007 * c)) * 0.6 +
                             std::sin(static_cast<double>(i) * 0.0017) * 0.3 +
                             (static_cast<double>(rng() % 200) - 100) / 4000.0;
            if (bits == 8) v.push_back(static_cast<std::uint8_t>(128 + static_cast<int>(s * 120)));
            else le(v, static_cast<std::uint32_t>(static_cast<std::int16_t>(s * 30000)), 2);
        }
    return v;
}

Bytes bmp(unsigned width, unsigned height) {
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and gets 16, width 4 needs
    // 12 and stays at 12.
    const unsigned row = (width * 3 + 3) & ~3u;
    Bytes v;
    v.push_back('B');
    v.push_back('M');
    le(v, 54 + row * height, 4);
    le(v, 0, 4);
    le(v, 54, 4);
    le(v, 40, 4);
    le(v, width, 4);
    le(v, height, 4);
    le(v, 1, 2);
    le(v, 24, 2);
    le(v, 0, 4);
    le(v, row * height, 4);
    le(v, 2835, 4);
    le(v, 2835, 4);
    le(v, 0, 4);
    le(v, 0, 4);
    std::mt19937 rng(3);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            v.push_back(static_cast<std::uint8_t>((x * 2 + y) / 3 + rng() % 4));
            v.push_back(static_cast<std::uint8_t>(x + y * 2 + rng() % 3));
            v.push_back(static_cast<std::uint8_t>(200 - y + (x / 16) * 3));
        }
        for (unsigned p = width * 3; p < row; ++p) v.push_back(0);
    }
    return v;
}

Bytes code(std::size_t n) {
    // Runs of plain bytes with CALL (E8) and JMP (E9) to a few targets.
    std::mt19937 rng(11);
    Bytes v = {'M', 'Z', 0x90, 0};
    const std::uint32_t targets[] = {0x1000, 0x1234, 0x2200, 0x5000, 0x7770};
    while (v.size() < n) {
        const unsigned k = rng() % 10;
        if (k < 3) {
            // The operand is the target minus the current offset, so calls to one target differ
            // from place to place: target 0x1000 gives 0xF00 at offset 0x100 and 0xE00 at 0x200.
            // Adding the position back makes them equal again.
            const std::uint32_t rel = targets[rng() % 5] - static_cast<std::uint32_t>(v.size());
            v.push_back(0xE8);
            le(v, rel, 4);
        } else if (k == 3) {
            v.push_back(0xE9);
            le(v, (targets[rng() % 5] - static_cast<std::uint32_t>(v.size())) & 0xFFFF, 2);
        } else {
            static const std::uint8_t ops[] = {0x55, 0x8B, 0xEC, 0x83, 0xC4,
                                               0x5D, 0xC3, 0x50, 0x89, 0x45};
            v.push_back(ops[rng() % 10]);
        }
    }
    // The last instruction may run past n, so the tail is cut to the exact size.
    v.resize(n);
    return v;
}

Bytes counters(std::size_t n) {
    Bytes v;
    std::uint32_t x = 1000;
    std::mt19937 rng(5);
    while (v.size() < n) {
        // Steps of 3 to 7 change mainly the low byte, so bytes 4 apart are closely related.
        x += 3 + rng() % 5;
        le(v, x, 4);
    }
    v.resize(n);
    return v;
}

}  // namespace writertest
