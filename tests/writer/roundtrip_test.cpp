// Archives made by the writer, read back through libunace's C interface:
// every method, level, solid, comments, password, volume split and type-2
// mode must give back the tree that went in, byte for byte.
#include "acewriter/acewriter.h"
#include "support.h"
#include "unace.h"

#include <filesystem>

using namespace writertest;
using acewriter::Level;
using acewriter::Method;
using acewriter::Submode;

namespace {

// One way of writing the whole sample tree. An empty password goes with the unencrypted
// configurations, and a volumeSize of 0 means that exactly one archive file is expected.
struct Config {
    const char* name;
    Method method;
    Level level;
    Submode submode;
    bool solid;
    bool comments;
    const char* password;
    std::uint64_t volumeSize;
};

// The rows combine options as well as trying them singly: solid, password and volumes meet in
// solid_password_volumes, for instance. Each name becomes part of a test name and must be unique.
const Config kConfigs[] = {
    {"stored", Method::Stored, Level::Best, Submode::Auto, false, false, "", 0},
    {"lz77_fast", Method::Lz77, Level::Fast, Submode::Auto, false, false, "", 0},
    {"lz77_best", Method::Lz77, Level::Best, Submode::Auto, false, false, "", 0},
    {"lz77_solid", Method::Lz77, Level::Best, Submode::Auto, true, false, "", 0},
    {"lz77_comments", Method::Lz77, Level::Best, Submode::Auto, false, true, "", 0},
    {"lz77_password", Method::Lz77, Level::Fast, Submode::Auto, false, false, "secret", 0},
    {"stored_password", Method::Stored, Level::Best, Submode::Auto, false, false, "1234", 0},
    {"lz77_volumes", Method::Lz77, Level::Fast, Submode::Auto, false, false, "", 9000},
    {"stored_volumes", Method::Stored, Level::Best, Submode::Auto, false, true, "", 12001},
    {"solid_password_volumes", Method::Lz77, Level::Best, Submode::Auto, true, true, "pw", 7777},
    {"blocked_auto", Method::Blocked, Level::Best, Submode::Auto, false, false, "", 0},
    {"blocked_fast_solid", Method::Blocked, Level::Fast, Submode::Auto, true, false, "", 0},
    {"blocked_lz77", Method::Blocked, Level::Best, Submode::Lz77, false, false, "", 0},
    {"blocked_delta", Method::Blocked, Level::Best, Submode::Delta, false, false, "", 0},
    {"blocked_exe", Method::Blocked, Level::Best, Submode::Exe, false, false, "", 0},
    {"blocked_sound", Method::Blocked, Level::Best, Submode::Sound, false, false, "", 0},
    {"blocked_pic", Method::Blocked, Level::Best, Submode::Pic, false, false, "", 0},
    {"blocked_password_volumes", Method::Blocked, Level::Fast, Submode::Auto, true, false, "x",
     20000},
};

// The tree every configuration stores: text long enough for several
// blocks, incompressible bytes, an empty file, nested folders, and one file
// of each kind the type-2 modes are made for.
Tree sourceTree() {
    Tree t;
    // Each folder has to be listed, parents included, because the test compares this set with the
    // extracted folders exactly. A file placed in an unlisted folder would make the comparison
    // fail.
    t.dirs = {"docs", "docs/deep", "media"};
    t.files["docs/readme.txt"] = text(160000, 1);
    t.files["docs/deep/noise.bin"] = noise(6000, 2);
    t.files["docs/deep/abc.txt"] = {'a', 'b', 'c'};
    t.files["empty.txt"] = {};
    t.files["media/tone.wav"] = wav(5001, 2, 16);
    t.files["media/mono8.wav"] = wav(3000, 1, 8);
    t.files["media/picture.bmp"] = bmp(61, 40);
    t.files["media/program.exe"] = code(30000);
    t.files["media/table.dat"] = counters(20000);
    t.files["docs/again.txt"] = text(9000, 1);  // repeats the start of readme.txt
    return t;
}

// The sample tree uses "/", as the reader reports names, while entries are added with backslashes.
// The argument is a copy, so the caller's name stays as it was for the later lookup.
std::string dosName(std::string s) {
    for (auto& c : s)
        if (c == '/') c = '\\';
    return s;
}

// x86-like code with opcodes just before every 4 KiB boundary, where the
// mixed sub-mode ends its runs: the reader holds those bytes back.
Bytes heldBack() {
    Bytes b = code(60000);
    // At the first boundary the opcodes go to offsets 4093 and 4095. An x86 call or jump has a
    // four-byte operand, so the one at 4093 has two bytes before the boundary and two after, and
    // the one at 4095 has its whole operand beyond it.
    for (std::size_t k = 4096; k < b.size(); k += 4096) {
        b[k - 3] = 0xE8;
        b[k - 1] = 0xE9;
    }
    return b;
}

class RoundTrip : public ScratchTest, public ::testing::WithParamInterface<Config> {};

// Packs the sample tree with one configuration, unpacks it, and compares folders, file contents,
// entry count and comments with what went in. The expected tree is built anew here and never read
// from disk.
TEST_P(RoundTrip, GivesBackTheTree) {
    const Config& c = GetParam();
    const Tree src = sourceTree();
    acewriter::ArchiveOptions ao;
    ao.solid = c.solid;
    ao.volumeSize = c.volumeSize;
    acewriter::Archive a(ao);
    if (c.comments) a.setComment("archive comment: all the files of the round trip\r\n");
    acewriter::EntryOptions o;
    o.method = c.method;
    o.level = c.level;
    o.submode = c.submode;
    o.password = c.password;
    for (const auto& d : src.dirs) a.addDirectory(dosName(d), o);
    for (const auto& [name, bytes] : src.files) {
        // Each file gets its own copy of the options, so the comment set for readme.txt does not
        // spread to the files after it.
        acewriter::EntryOptions fo = o;
        if (c.comments && name == "docs/readme.txt") fo.comment = "the long one";
        a.addFile(dosName(name), bytes, fo);
    }
    const auto volumes = a.write(path("test.ace"));
    if (c.volumeSize) {
        // Without this check a configuration meant to test splitting would still pass if the
        // writer ignored the size and made one file.
        ASSERT_GT(volumes.size(), 1u);
        for (const auto& v : volumes) EXPECT_LE(std::filesystem::file_size(v), c.volumeSize) << v;
    } else {
        ASSERT_EQ(volumes.size(), 1u);
    }

    // Only the first volume is handed over; the reader has to find the others by itself.
    const ReadBack r = extractAll(volumes[0], path("out"), c.password);
    EXPECT_EQ(r.openResult, ACE_OK);
    EXPECT_EQ(r.firstError, 0);
    // An entry split over several volumes must be reported once, so the count is that of folders
    // and files, not of pieces.
    EXPECT_EQ(r.names.size(), src.dirs.size() + src.files.size());
    EXPECT_EQ(r.tree.dirs, src.dirs);
    for (const auto& [name, bytes] : src.files) {
        auto it = r.tree.files.find(name);
        // A lookup by find lets a missing file be reported by name and the loop go on, where at()
        // would throw and hide the results for the rest.
        if (it == r.tree.files.end()) {
            ADD_FAILURE() << name << " not extracted";
            continue;
        }
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing up to 160000 byte values;
        // the two sizes are shown instead.
        EXPECT_TRUE(it->second == bytes)
            << name << ": " << it->second.size() << " bytes, want " << bytes.size();
    }
    // The loop looks only for files that should be there. The equal count rules out extra ones.
    EXPECT_EQ(r.tree.files.size(), src.files.size());
    if (c.comments) {
        EXPECT_EQ(r.comment, "archive comment: all the files of the round trip\r\n");
        // A missing comment becomes "" here, so it shows as an ordinary mismatch and not as an
        // exception from at().
        EXPECT_EQ(
            r.entryComments.count("docs/readme.txt") ? r.entryComments.at("docs/readme.txt") : "",
            "the long one");
    } else {
        EXPECT_EQ(r.comment, "");
        EXPECT_TRUE(r.entryComments.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Writer, RoundTrip, ::testing::ValuesIn(kConfigs),
                         [](const auto& p) { return std::string(p.param.name); });

// Each type-2 mode on its own data, in both levels and with the geometry
// variants the reader handles differently.
struct ModeCase {
    // One input for one sub-mode. The numbers go unchanged into the entry options, and a row sets
    // only those that belong to its mode: soundMode for sound, width and planes for pictures, the
    // distance for delta.
    const char* name;
    Submode submode;
    Bytes data;
    unsigned soundMode, picWidth, picPlanes, deltaDistance;
};

class ModeRoundTrip : public ScratchTest, public ::testing::WithParamInterface<ModeCase> {};

// Runs the data through both levels. The method is always Blocked, since the sub-modes belong to
// it.
TEST_P(ModeRoundTrip, Decodes) {
    const ModeCase& m = GetParam();
    for (Level level : {Level::Fast, Level::Best}) {
        acewriter::Archive a;
        acewriter::EntryOptions o;
        o.method = Method::Blocked;
        o.level = level;
        o.submode = m.submode;
        o.soundMode = m.soundMode;
        o.picWidth = m.picWidth;
        o.picPlanes = m.picPlanes;
        o.deltaDistance = m.deltaDistance;
        o.storeIfLarger = false;  // the mode itself is under test, even on noise
        a.addFile("data.bin", m.data, o);
        // A second entry with the same options shows that reading goes on correctly after
        // data.bin, and puts plain text through the mode as well.
        a.addFile("after.txt", text(3000, 9), o);
        // Each level has its own archive and folder, so the second pass cannot pass on files from
        // the first.
        const std::string out = path(level == Level::Fast ? "fast" : "best");
        a.write(out + ".ace");
        const ReadBack r = extractAll(out + ".ace", out);
        EXPECT_EQ(r.firstError, 0);
        EXPECT_TRUE(r.tree.files.at("data.bin") == m.data)
            << (level == Level::Fast ? "fast" : "best");
        EXPECT_TRUE(r.tree.files.at("after.txt") == text(3000, 9));
    }
}

// The inputs range from data that suits a mode to data that does not, such as text as a picture or
// noise as sound. The last row is just seven bytes: the opcodes at offsets 4, 5 and 6 have two,
// one and no bytes after them, so their operands are cut off by the end of the file.
INSTANTIATE_TEST_SUITE_P(
    Writer, ModeRoundTrip,
    ::testing::Values(ModeCase{"sound8", Submode::Sound, wav(4003, 1, 8), 3, 0, 0, 0},
                      ModeCase{"sound16", Submode::Sound, wav(4000, 1, 16), 4, 0, 0, 0},
                      ModeCase{"sound32a", Submode::Sound, wav(3001, 2, 16), 5, 0, 0, 0},
                      ModeCase{"sound32b", Submode::Sound, wav(3000, 2, 16), 6, 0, 0, 0},
                      ModeCase{"sound_noise_tail", Submode::Sound, noise(4097, 4), 4, 0, 0, 0},
                      ModeCase{"pic_bmp", Submode::Pic, bmp(33, 20), 0, 0, 0, 0},
                      ModeCase{"pic_planes4_odd_width", Submode::Pic, noise(9000, 5), 0, 103, 4, 0},
                      ModeCase{"pic_text", Submode::Pic, text(7000, 3), 0, 80, 1, 0},
                      ModeCase{"delta_stride4", Submode::Delta, counters(70001), 0, 0, 0, 4},
                      ModeCase{"delta_stride3_short", Submode::Delta, bmp(7, 3), 0, 0, 0, 3},
                      ModeCase{"exe_code", Submode::Exe, code(50000), 0, 0, 0, 0},
                      ModeCase{"mixed_code", Submode::Mixed, code(100000), 0, 0, 0, 0},
                      ModeCase{"mixed_wav", Submode::Mixed, wav(30000, 2, 16), 0, 0, 0, 0},
                      ModeCase{"mixed_held_back", Submode::Mixed, heldBack(), 0, 0, 0, 0},
                      ModeCase{"exe_opcode_at_end", Submode::Exe,
                               Bytes{0x90, 0xE8, 1, 2, 0xE8, 0xE9, 0xE8}, 0, 0, 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace

namespace {

// A 64 KiB block repeated 4 MiB - 1 bytes later: the longest distance ACE
// has (22 bits, 21 extra bits), and the writer must find and use it.
class FarMatch : public ScratchTest {};

TEST_F(FarMatch, AtTheLargestDistance) {
    const Bytes a = noise(65536, 21);
    Bytes data = a;
    // The gap is shortened by the length of the block, so the second copy starts at 4194303, which
    // is 2^22 - 1 bytes after the first.
    const Bytes gap = noise((std::size_t{4} << 20) - 1 - a.size(), 22);
    data.insert(data.end(), gap.begin(), gap.end());
    data.insert(data.end(), a.begin(), a.end());
    acewriter::Archive archive;
    acewriter::EntryOptions o;
    // 22 bits make a 4 MiB dictionary. With a 1 MiB one the first copy would be out of reach.
    o.dictBits = 22;
    archive.addFile("far.bin", data, o);
    const auto volumes = archive.write(path("far.ace"));
    // Noise hardly compresses, so only the repeat can save this much. Finding it saves nearly
    // 65536 bytes, and asking for 40000 leaves room for headers and coding overhead.
    EXPECT_LT(std::filesystem::file_size(volumes[0]), data.size() - 40000)
        << "the repeat was not found";
    const ReadBack r = extractAll(volumes[0], path("out"));
    EXPECT_EQ(r.firstError, 0);
    EXPECT_TRUE(r.tree.files.at("far.bin") == data);
}

}  // namespace
