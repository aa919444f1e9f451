// The blocked method on its own: on data each type-2 mode is made for, it
// picks that mode for the bulk of the entry, packs smaller than LZ77 alone,
// and the archive reads back exactly; on text it is LZ77 throughout. Large
// entries (several chunks, a window that slides) in every mode, plain and
// solid, read back too.
#include "acewriter/acewriter.h"
#include "support.h"
#include "unace.h"

#include <algorithm>
#include <filesystem>
#include <numeric>

using namespace writertest;
using acewriter::Level;
using acewriter::Method;

namespace {

// x86-like code without an executable's header, so only its content says
// what it is.
Bytes headerlessCode(std::size_t n) {
    Bytes b = code(n + 4);
    b.erase(b.begin(), b.begin() + 4);
    return b;
}

struct Pays {
    const char* name;
    Bytes data;
    unsigned mode;  // the type-2 mode that should code most of it
};

class SubmodePays : public ScratchTest, public ::testing::WithParamInterface<Pays> {};

TEST_P(SubmodePays, ChosenSmallerAndExact) {
    const Pays& c = GetParam();
    std::uint64_t packed[2] = {0, 0};
    for (Method method : {Method::Lz77, Method::Blocked}) {
        acewriter::Archive a;
        acewriter::EntryOptions o;
        o.method = method;
        o.level = Level::Fast;
        a.addFile("data.bin", c.data, o);
        const std::string out = path(method == Method::Blocked ? "blocked" : "lz77");
        a.write(out + ".ace");
        ASSERT_EQ(a.report().size(), 1u);
        const acewriter::EntryReport& r = a.report()[0];
        packed[method == Method::Blocked] = r.packed;
        if (method == Method::Blocked) {
            EXPECT_EQ(r.compType, 2u);
            EXPECT_EQ(std::accumulate(r.modeBytes.begin(), r.modeBytes.end(), std::uint64_t{0}),
                      c.data.size());
            EXPECT_GT(r.modeBytes[c.mode], c.data.size() * 9 / 10)
                << acewriter::kModeNames[c.mode] << " coded " << r.modeBytes[c.mode];
        }
        const ReadBack back = extractAll(out + ".ace", out);
        EXPECT_EQ(back.firstError, 0);
        EXPECT_TRUE(back.tree.files.at("data.bin") == c.data);
    }
    EXPECT_LT(packed[1], packed[0]) << "blocked " << packed[1] << ", LZ77 " << packed[0];
}

INSTANTIATE_TEST_SUITE_P(Writer, SubmodePays,
                         ::testing::Values(Pays{"sound16_stereo", wav(60000, 2, 16), 5},
                                           Pays{"sound16_mono", wav(100000, 1, 16), 4},
                                           Pays{"sound8", wav(150000, 1, 8), 3},
                                           Pays{"picture", bmp(300, 200), 7},
                                           Pays{"executable", code(300000), 2},
                                           Pays{"code_without_header", headerlessCode(300000), 2},
                                           Pays{"delta_table", counters(300000), 1}),
                         [](const auto& p) { return std::string(p.param.name); });

class Blocked : public ScratchTest {};

TEST_F(Blocked, TextIsLz77Throughout) {
    const Bytes t = text(300000, 4);
    acewriter::Archive a;
    acewriter::EntryOptions o;
    o.method = Method::Blocked;
    a.addFile("t.txt", t, o);
    a.write(path("t.ace"));
    EXPECT_EQ(a.report().at(0).modeBytes[0], t.size());
    EXPECT_TRUE(extractAll(path("t.ace"), path("out")).tree.files.at("t.txt") == t);
}

// Entries of several chunks with a small dictionary, so that the window
// slides many times, in every mode; solid as well (the window then also
// carries from entry to entry), and split over volumes.
struct Large {
    const char* name;
    Method method;
    acewriter::Submode submode;
    bool solid;
    std::uint64_t volumeSize;
};

class LargeEntries : public ScratchTest, public ::testing::WithParamInterface<Large> {};

Bytes repeatTo(const Bytes& unit, std::size_t n) {
    Bytes b;
    while (b.size() < n) b.insert(b.end(), unit.begin(), unit.end());
    b.resize(n);
    return b;
}

TEST_P(LargeEntries, ReadBackExactly) {
    const Large& c = GetParam();
    Tree src;
    const std::size_t n = (std::size_t{3} << 20) + 12345;
    src.files["a/sound.wav"] = wav(n / 4, 2, 16);
    src.files["a/picture.bmp"] = bmp(1000, static_cast<unsigned>(n / 3000));
    src.files["b/code.bin"] = headerlessCode(n);
    // Packing does not pay: coded, cut off again and stored (across
    // volumes too); in a solid archive only where the window then holds the
    // plain bytes (not after the mixed sub-mode's DELTA and EXE runs).
    src.files["a/noise.bin"] = noise(n / 2, 6);
    src.files["b/table.dat"] = counters(n);
    // Text repeated at more than the dictionary's distance: the matches a
    // coder may use end where the window does.
    src.files["c/text.txt"] = repeatTo(text(70000, 8), n);
    // The end of the entry before: in a solid archive it comes from the
    // window the earlier entry left (packed by LZ77 after stored ones).
    const Bytes& before = src.files["c/text.txt"];
    src.files["d/tail.txt"] = Bytes(before.end() - 20000, before.end());
    acewriter::ArchiveOptions ao;
    ao.solid = c.solid;
    ao.volumeSize = c.volumeSize;
    acewriter::Archive a(ao);
    acewriter::EntryOptions o;
    o.method = c.method;
    o.level = Level::Fast;
    o.submode = c.submode;
    o.dictBits = 15;
    for (const auto& [name, bytes] : src.files) {
        std::string dos = name;
        std::replace(dos.begin(), dos.end(), '/', '\\');
        acewriter::EntryOptions fo = o;
        if (name == "d/tail.txt" && c.method == Method::Stored) fo.method = Method::Lz77;
        a.addFile(dos, bytes, fo);
    }
    const auto volumes = a.write(path("large.ace"));
    if (c.volumeSize) {
        EXPECT_GT(volumes.size(), 2u);
        for (const auto& v : volumes) EXPECT_LE(std::filesystem::file_size(v), c.volumeSize) << v;
    }
    for (const auto& e : a.report()) {
        if (e.name == "a\\noise.bin") {
            const bool mixedSolid = c.solid && c.submode == acewriter::Submode::Mixed;
            EXPECT_EQ(e.compType, mixedSolid ? 2u : 0u);
        }
    }
    if (c.solid && c.submode == acewriter::Submode::Auto) {
        EXPECT_LT(a.report().back().packed, 2000u) << "the window was not carried";
    }
    const ReadBack r = extractAll(volumes[0], path("out"));
    EXPECT_EQ(r.firstError, 0);
    for (const auto& [name, bytes] : src.files) {
        auto it = r.tree.files.find(name);
        ASSERT_NE(it, r.tree.files.end()) << name;
        EXPECT_TRUE(it->second == bytes) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writer, LargeEntries,
    ::testing::Values(Large{"blocked", Method::Blocked, acewriter::Submode::Auto, false, 0},
                      Large{"blocked_solid", Method::Blocked, acewriter::Submode::Auto, true, 0},
                      Large{"blocked_solid_volumes", Method::Blocked, acewriter::Submode::Auto,
                            true, 1u << 20},
                      Large{"mixed_solid", Method::Blocked, acewriter::Submode::Mixed, true, 0},
                      Large{"lz77_solid", Method::Lz77, acewriter::Submode::Auto, true, 0},
                      Large{"stored_solid", Method::Stored, acewriter::Submode::Auto, true, 0}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
