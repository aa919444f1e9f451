// The writer's bytes where every field is chosen by hand: headers compared
// with values worked out independently, volume naming, the structure of a
// volume set, and comments through the reader's comment decoder.
#include "acewriter/acewriter.h"
#include "codec.h"
#include "support.h"
#include "unace.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace writertest;

namespace {

Bytes hex(const std::string& s) {
    Bytes v;
    unsigned x = 0;
    int n = 0;
    for (char c : s) {
        if (c == ' ' || c == '\n') continue;
        x = x * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                               ? c - '0'
                                               : (c | 0x20) - 'a' + 10);
        if (++n == 2) {
            v.push_back(static_cast<std::uint8_t>(x));
            x = 0;
            n = 0;
        }
    }
    return v;
}

std::uint32_t u32(const Bytes& v, std::size_t at) {
    return v[at] | (v[at + 1] << 8) | (v[at + 2] << 16) |
           (static_cast<std::uint32_t>(v[at + 3]) << 24);
}
std::uint16_t u16(const Bytes& v, std::size_t at) {
    return static_cast<std::uint16_t>(v[at] | (v[at + 1] << 8));
}

// Main header: flags 0, versions 20/20, host 2 (Win32), volume 0, time
// 0x5A2B3C4D, nothing reserved, no AV string: 31 bytes, CRC 0x3E6B.
const char kMainHeader[] =
    "6B3E1B00 0000 002A2A4143452A2A 14 14 02 00 4D3C2B5A 0000000000000000 00";

TEST(Layout, MainHeaderOfAnEmptyArchive) {
    acewriter::Archive a;
    const auto volumes = a.build();
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0], hex(kMainHeader));
}

TEST(Layout, StoredEntryByHand) {
    // "DIR\A.TXT" holding "abc": header size 40 = 31 fixed bytes + 9 of
    // name; flags ADDSIZE; sizes 3/3; time 0x5A2B3C4D; ATTR 0x20; CRC32 of
    // "abc" 0xCADBBE3D; type 0, quality 0, dictionary code 10 (1 MiB);
    // header CRC 0x5959; then the three bytes.
    const Bytes expected = hex(std::string(kMainHeader) +
                               "5959 2800 01 0100 03000000 03000000 4D3C2B5A 20000000 3DBEDBCA"
                               " 00 00 0A00 0000 0900 4449525C412E545854"
                               " 616263");
    acewriter::Archive a;
    acewriter::EntryOptions o;
    o.method = acewriter::Method::Stored;
    a.addFile("DIR/A.TXT", "abc", o);
    const auto volumes = a.build();
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0], expected);
}

class LayoutFiles : public ScratchTest {};

TEST_F(LayoutFiles, StoredEntryByHandReadsBack) {
    acewriter::Archive a;
    acewriter::EntryOptions o;
    o.method = acewriter::Method::Stored;
    a.addFile("DIR\\A.TXT", "abc", o);
    a.write(path("a.ace"));
    const ReadBack r = extractAll(path("a.ace"), path("out"));
    EXPECT_EQ(r.firstError, 0);
    EXPECT_EQ(r.names, std::vector<std::string>{"DIR/A.TXT"});
    EXPECT_EQ(r.tree.files.at("DIR/A.TXT"), (Bytes{'a', 'b', 'c'}));
}

TEST(Layout, Header64AndDirectoryFields) {
    acewriter::Archive a;
    acewriter::EntryOptions o;
    o.header64 = true;
    o.dosTime = 0x52BE6DB4u;
    a.addDirectory("sub", o);
    const auto v = a.build()[0];
    const std::size_t h = 31;  // after the main header
    ASSERT_EQ(v.size(), h + 4 + 39 + 3);
    EXPECT_EQ(u16(v, h + 2), 39 + 3);
    EXPECT_EQ(v[h + 4], 3);                  // 64-bit file header
    EXPECT_EQ(u16(v, h + 5), 0x0005);        // ADDSIZE | 64-bit
    EXPECT_EQ(u32(v, h + 7), 0u);            // PACK_SIZE low
    EXPECT_EQ(u32(v, h + 15), 0u);           // ORIG_SIZE low
    EXPECT_EQ(u32(v, h + 23), 0x52BE6DB4u);  // FTIME
    EXPECT_EQ(u32(v, h + 27), 0x30u);        // archive | directory
    EXPECT_EQ(u32(v, h + 31), 0xFFFFFFFFu);  // CRC of nothing
    EXPECT_EQ(u16(v, h + 41), 3);            // NAME_SIZE
    EXPECT_EQ(u16(v, h), unace::aceCrc16(v.data() + h + 4, 42));
}

struct NameCase {
    const char* first;
    unsigned index;
    const char* expected;
};

TEST(Layout, VolumeNames) {
    const NameCase cases[] = {
        {"set.ace", 0, "set.ace"},     {"set.ace", 1, "set.c00"},   {"set.ace", 2, "set.c01"},
        {"SET.ACE", 100, "SET.C99"},   {"SET.ACE", 101, "SET.100"}, {"a.b/set", 1, "a.b/set.c00"},
        {"x/Set.Ace", 3, "x/Set.c02"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(acewriter::volumeName(c.first, c.index), c.expected) << c.first;
}

// Walks the headers of a volume set: consecutive volume numbers, the
// multi-volume flag everywhere, pieces chained by CONTPREV/CONTNEXT, and
// the CRC of the last piece equal to the CRC of the whole entry.
TEST(Layout, VolumeSetStructure) {
    acewriter::ArchiveOptions ao;
    ao.volumeSize = 5000;
    acewriter::Archive a(ao);
    acewriter::EntryOptions o;
    o.method = acewriter::Method::Stored;
    const Bytes big = text(12000, 4);
    a.addFile("big.txt", big, o);
    a.addFile("small.txt", "small", o);
    const auto volumes = a.build();
    ASSERT_EQ(volumes.size(), 3u);
    Bytes joined;
    int pieces = 0;
    bool open = false;
    for (std::size_t k = 0; k < volumes.size(); ++k) {
        const Bytes& v = volumes[k];
        EXPECT_LE(v.size(), 5000u);
        EXPECT_EQ(u16(v, 5) & 0x0800, 0x0800) << k;
        EXPECT_EQ(v[17], k) << k;
        std::size_t pos = 4 + u16(v, 2);
        while (pos < v.size()) {
            const std::uint16_t fl = u16(v, pos + 5);
            const std::uint32_t pack = u32(v, pos + 7);
            const std::string name(v.begin() + static_cast<long>(pos + 35),
                                   v.begin() + static_cast<long>(pos + 35 + u16(v, pos + 33)));
            const std::size_t data = pos + 4 + u16(v, pos + 2);
            if (name == "big.txt") {
                EXPECT_EQ((fl & 0x1000) != 0, open) << "CONTPREV of piece " << pieces;
                joined.insert(joined.end(), v.begin() + static_cast<long>(data),
                              v.begin() + static_cast<long>(data + pack));
                open = (fl & 0x2000) != 0;
                ++pieces;
                if (!open) {
                    EXPECT_EQ(u32(v, pos + 23), unace::aceCrc32(big.data(), big.size()));
                }
            }
            pos = data + pack;
        }
        EXPECT_EQ(pos, v.size());
    }
    EXPECT_FALSE(open);
    EXPECT_EQ(pieces, 3);
    EXPECT_EQ(joined, big);
}

TEST(Layout, CommentsDecodeWithTheReadersDecoder) {
    std::string longest;
    for (int i = 0; longest.size() < 32767; ++i)
        longest += "line " + std::to_string(i * 7919 % 1000) + "\r\n";
    longest.resize(32767);
    const std::string cases[] = {"main comment", "x", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                                 "\x1b[31mred\x1b[0m and bytes \xff\xfe\x80", longest};
    for (const auto& text : cases) {
        const Bytes packed = acewriter::encodeComment(text);
        EXPECT_EQ(packed.size() % 4, 0u);
        const auto back = unace::decodeComment(packed.data(), packed.size());
        ASSERT_TRUE(back.has_value()) << text.substr(0, 20);
        EXPECT_EQ(*back, text) << text.substr(0, 20);
    }
    EXPECT_THROW(acewriter::encodeComment(std::string(32768, 'a')), acewriter::Error);
}

TEST(Layout, RefusesUnsafeNamesUnlessRaw) {
    const char* bad[] = {"..\\x", "a\\..\\x", "\\abs", "/abs", "C:\\x", "a:b", "", "a\\\\b", "."};
    for (const char* name : bad) {
        acewriter::Archive a;
        EXPECT_THROW(a.addFile(name, "x"), acewriter::Error) << name;
        acewriter::EntryOptions raw;
        raw.rawName = true;
        EXPECT_NO_THROW(a.addFile(name, "x", raw)) << name;
    }
}

}  // namespace

namespace {

// Wide (type 3) headers and an archive without entries read back too.
TEST_F(LayoutFiles, WideHeadersAndEmptyArchiveReadBack) {
    acewriter::Archive wide;
    acewriter::EntryOptions o;
    o.header64 = true;
    wide.addDirectory("d", o);
    wide.addFile("d\\t.txt", text(5000, 2), o);
    wide.write(path("wide.ace"));
    const ReadBack r = extractAll(path("wide.ace"), path("wide"));
    EXPECT_EQ(r.firstError, 0);
    EXPECT_EQ(r.tree.files.at("d/t.txt"), text(5000, 2));

    acewriter::Archive none;
    none.setComment("nothing inside");
    none.write(path("none.ace"));
    const ReadBack e = extractAll(path("none.ace"), path("none"));
    EXPECT_EQ(e.firstError, 0);
    EXPECT_EQ(e.comment, "nothing inside");
    EXPECT_TRUE(e.names.empty());
}

}  // namespace

namespace {

// A self-extractor: a stub in front (with a stray signature that fails
// the header check) and the SFX flag; a locked archive reads as any other.
TEST_F(LayoutFiles, StubInFrontAndLockedFlag) {
    acewriter::ArchiveOptions ao;
    ao.locked = true;
    ao.stub = {'M', 'Z'};
    ao.stub.resize(3000, 0x90);
    const std::string stray = "\x10\x20\x1B\x00\x00\x00\x00**ACE**";
    std::copy(stray.begin(), stray.end(), ao.stub.begin() + 1000);
    acewriter::Archive a(ao);
    a.addFile("in.txt", text(4000, 5));
    const auto v = a.build()[0];
    ASSERT_GT(v.size(), 3031u);
    EXPECT_EQ(u16(v, 3000 + 5), 0x4200);  // SFX | LOCKED
    a.write(path("sfx.exe"));
    const ReadBack r = extractAll(path("sfx.exe"), path("out"));
    EXPECT_EQ(r.firstError, 0);
    EXPECT_EQ(r.tree.files.at("in.txt"), text(4000, 5));
}

}  // namespace

namespace {

// Names outside ASCII: a DOS/Windows host means an OEM code page (437),
// and the writer marks archives with UTF-8 names as made on Unix.
struct CharsetCase {
    std::string stored;  // bytes of the name in the archive
    int host;            // -1: the writer's choice
    std::string shown;   // FileName as the reader reports it (UTF-8)
};

TEST_F(LayoutFiles, NonAsciiNames) {
    const CharsetCase cases[] = {
        {"Gr\xC3\xBC\xC3\x9F"
         "e.txt",
         -1,
         "Gr\xC3\xBC\xC3\x9F"
         "e.txt"},  // UTF-8, written as Unix
        {"Gr\x81\xE1"
         "e.txt",
         2,
         "Gr\xC3\xBC\xC3\x9F"
         "e.txt"},  // CP437 from Win32
    };
    int i = 0;
    for (const auto& c : cases) {
        acewriter::ArchiveOptions ao;
        ao.host = c.host;
        acewriter::Archive a(ao);
        a.addFile(c.stored, "x");
        const std::string base = path("cs" + std::to_string(i++));
        a.write(base + ".ace");
        const ReadBack r = extractAll(base + ".ace", base);
        EXPECT_EQ(r.firstError, 0);
        EXPECT_EQ(r.names, std::vector<std::string>{c.shown});
        EXPECT_EQ(r.tree.files.count(c.shown), 1u);
    }
}

// Files are read when the archive is written: one that is gone or has
// shrunk by then fails the write, and no volume of it is left, also when
// earlier volumes were complete.
TEST_F(LayoutFiles, AFileThatChangedLeavesNoVolume) {
    const struct {
        const char* what;
        void (*change)(const std::string&);
    } cases[] = {
        {"removed", [](const std::string& f) { std::remove(f.c_str()); }},
        {"shrunk", [](const std::string& f) { std::ofstream(f, std::ios::binary) << "short"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = path("late.bin");
        {
            const Bytes b = noise(50000, 4);
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(b.data()),
                       static_cast<std::streamsize>(b.size()));
        }
        acewriter::ArchiveOptions ao;
        ao.volumeSize = 20000;
        acewriter::Archive a(ao);
        acewriter::EntryOptions o;
        o.method = acewriter::Method::Stored;
        a.addFile("first.bin", noise(45000, 5), o);
        a.addFileFrom("late.bin", file, o);
        c.change(file);
        EXPECT_THROW(a.write(path("set.ace")), acewriter::Error);
        for (unsigned k = 0; k < 8; ++k)
            EXPECT_FALSE(std::filesystem::exists(acewriter::volumeName(path("set.ace"), k))) << k;
    }
}

}  // namespace
