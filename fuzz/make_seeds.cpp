// fuzz_make_seeds - writes the writer-made part of the seed corpus.
//
//   fuzz_make_seeds FOLDER
//
// Small archives, one per feature a reader has to get through: every
// method and 2.0 mode, solid chains, comments, passwords (vekfuzz::kPassword),
// volume sets (joined as the fuzz targets expect), wide headers, hostile
// names and the writer's broken kinds. Names say what each shows.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "acewriter/acewriter.h"
#include "acewriter/sample_text.h"
#include "scratch.h"
#include "walk.h"

namespace {

using acewriter::Archive;
using acewriter::EntryOptions;
using acewriter::Method;
using acewriter::Submode;

std::string text(std::size_t n, unsigned seed) { return acewriter::sampleText(n, seed, true); }

// Each step (i * 7) % 13 - 6 lies between -6 and 6, and the 13 steps of a cycle add up to 0, so
// the wave repeats every 13 samples and `a` never drifts away. The mask keeps the samples within
// 128 to 191, also for a negative `a`: the first steps -6, 1, -5 give a = -6, -5, -10 and the
// bytes 186, 187, 182.
std::vector<std::uint8_t> sound(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    int a = 0;
    for (std::size_t i = 0; i < n; ++i) {
        a += static_cast<int>((i * 7) % 13) - 6;
        v[i] = static_cast<std::uint8_t>(128 + (a & 0x3F));
    }
    return v;
}

// Imitates x86 code in groups of three bytes. Every fifth group starts with 0xE8, the opcode of a
// near call, so calls stand at offsets 0, 15, 30 and so on; the second byte counts the groups
// modulo 256.
std::vector<std::uint8_t> exe(std::size_t n) {
    std::vector<std::uint8_t> v;
    for (std::size_t i = 0; v.size() < n; ++i) {
        v.push_back(i % 5 == 0 ? 0xE8 : 0x8B);
        v.push_back(static_cast<std::uint8_t>(i));
        v.push_back(0x45);
    }
    // Whole groups can overshoot n by one or two bytes: for n = 100 the loop stops at 102 and the
    // last two are cut off.
    v.resize(n);
    return v;
}

// Row by row, `width` bytes each. A byte differs from its left neighbour by 3 and from the one
// above by 5, modulo 256, so the data is smooth in both directions; 48 by 24 gives 1152 bytes.
std::vector<std::uint8_t> picture(unsigned width, unsigned rows) {
    std::vector<std::uint8_t> v;
    for (unsigned y = 0; y < rows; ++y)
        for (unsigned x = 0; x < width; ++x)
            v.push_back(static_cast<std::uint8_t>((x * 3 + y * 5) & 0xFF));
    return v;
}

// Shared by main and save: main sets the folder before the first save, and save counts the files
// for the closing message.
std::string dir;
int written = 0;

// A fuzz target receives a single buffer, so the volumes are joined into one file even when the
// archive was built as a set. A file of the same name from an earlier run is replaced.
void save(const std::string& name, const Archive& a) {
    const auto volumes = a.build();
    std::vector<std::string> parts;
    for (const auto& v : volumes) parts.emplace_back(v.begin(), v.end());
    const std::string bytes = vekfuzz::joinVolumes(parts);
    std::ofstream f(dir + "/" + name, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ++written;
}

// The common base of the entries. Callers change only the fields their seed is about, on the
// returned copy.
EntryOptions with(Method m, Submode sm = Submode::Auto) {
    EntryOptions o;
    o.method = m;
    o.submode = sm;
    o.level = acewriter::Level::Fast;
    o.dictBits = 15;
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds FOLDER\n");
        return 2;
    }
    dir = argv[1];
    std::filesystem::create_directories(dir);
    // Each block builds its own Archive, so no option or entry carries over to the next seed. An
    // exception ends the run with status 1, and the seeds saved until then stay in the folder.
    try {
        {
            Archive a;
            a.addFile("stored.txt", text(300, 1), with(Method::Stored));
            a.addFile("empty.txt", std::string(), with(Method::Stored));
            a.addDirectory("folder", with(Method::Stored));
            save("normal_stored.ace", a);
        }
        {
            Archive a;
            a.setComment("archive comment, compressed");
            EntryOptions o = with(Method::Lz77);
            o.comment = "entry comment";
            a.addFile("docs\\readme.txt", text(1500, 2), o);
            a.addFile("docs\\second.txt", text(700, 3), with(Method::Lz77));
            save("normal_lz77_comments.ace", a);
        }
        {
            Archive a;
            a.addFile("plain.txt", text(1200, 4), with(Method::Blocked, Submode::Lz77));
            a.addFile("delta.bin", sound(1200), with(Method::Blocked, Submode::Delta));
            a.addFile("code.exe", exe(1200), with(Method::Blocked, Submode::Exe));
            save("normal_blocked_lz77_delta_exe.ace", a);
        }
        for (unsigned mode = 3; mode <= 6; ++mode) {
            Archive a;
            EntryOptions o = with(Method::Blocked, Submode::Sound);
            o.soundMode = mode;
            a.addFile("sound.raw", sound(1600), o);
            save("normal_blocked_sound" + std::to_string(mode) + ".ace", a);
        }
        {
            Archive a;
            EntryOptions o = with(Method::Blocked, Submode::Pic);
            // Must equal the row width passed to picture(), or the predicted neighbours no longer
            // line up with the rows.
            o.picWidth = 48;
            o.picPlanes = 3;
            a.addFile("image.raw", picture(48, 24), o);
            save("normal_blocked_pic.ace", a);
        }
        {
            acewriter::ArchiveOptions ao;
            ao.solid = true;
            Archive a(ao);
            a.addFile("one.txt", text(900, 5), with(Method::Lz77));
            // A stored entry between two packed ones makes the solid chain cross a change of
            // method twice.
            a.addFile("two.txt", text(900, 5), with(Method::Stored));
            a.addFile("three.txt", text(900, 6), with(Method::Blocked));
            save("normal_solid.ace", a);
        }
        {
            Archive a;
            EntryOptions o = with(Method::Lz77);
            o.password = vekfuzz::kPassword;
            a.addFile("secret.txt", text(800, 7), o);
            EntryOptions s = with(Method::Stored);
            s.password = vekfuzz::kPassword;
            a.addFile("secret-stored.txt", text(100, 8), s);
            save("normal_encrypted.ace", a);
        }
        {
            Archive a;
            EntryOptions o = with(Method::Lz77);
            // Has to differ from vekfuzz::kPassword, which the seed above uses for both a packed
            // and a stored entry.
            o.password = "not the one tried";
            a.addFile("secret.txt", text(400, 9), o);
            save("bad_password.ace", a);
        }
        {
            acewriter::ArchiveOptions ao;
            // The stored first.txt takes 1000 of the first 1200 bytes, leaving at most 200 for
            // headers and the start of split.txt. How many volumes result depends on how far
            // split.txt packs, so a new length, seed or level can change the count.
            ao.volumeSize = 1200;
            Archive a(ao);
            a.addFile("first.txt", text(1000, 10), with(Method::Stored));
            a.addFile("split.txt", text(2500, 11), with(Method::Lz77));
            save("multi_three_volumes.ace", a);
        }
        {
            Archive a;
            EntryOptions o = with(Method::Lz77);
            o.header64 = true;
            a.addFile("wide.txt", text(600, 12), o);
            save("normal_header64.ace", a);
        }
        {
            Archive a;
            EntryOptions o = with(Method::Stored);
            o.rawName = true;
            a.addFile("..\\..\\..\\escape.txt", text(50, 13), o);
            a.addFile("\\absolute.txt", text(50, 14), o);
            a.addFile("C:\\drive.txt", text(50, 15), o);
            // Goes down before it climbs: "ok" and the first ".." cancel out, and the second ".."
            // ends one level above the destination. A check of the leading component alone would
            // miss it.
            a.addFile("ok\\..\\..\\up.txt", text(50, 16), o);
            save("bad_hostile_names.ace", a);
        }
        {
            // Folder entries that carry data, stored and packed: the folder
            // is made, its data neither decoded nor written.
            Archive a;
            EntryOptions o = with(Method::Stored);
            // 0x10 is the DOS directory attribute. addFile is used because the entry needs data as
            // well as the folder mark.
            o.attributes = 0x10;
            a.addFile("d", text(80, 19), o);
            a.addFile("d/f.txt", text(60, 20), with(Method::Stored));
            // The assignment replaces all the options, so the attribute has to be set again below.
            o = with(Method::Lz77);
            o.attributes = 0x10;
            a.addFile("e", text(400, 21), o);
            a.addFile("e/g.txt", text(60, 22), with(Method::Lz77));
            save("bad_folder_with_data.ace", a);
        }
        const struct {
            acewriter::Fault fault;
            const char* name;
        } faults[] = {
            {acewriter::Fault::HeaderCrc, "bad_header_crc.ace"},
            {acewriter::Fault::DataCrc, "bad_data_crc.ace"},
            {acewriter::Fault::TruncatedData, "partial_data.ace"},
            {acewriter::Fault::OrigSizeTooLarge, "bad_orig_size.ace"},
            {acewriter::Fault::PackSizePastEnd, "bad_pack_size.ace"},
            {acewriter::Fault::BadDictionary, "bad_dictionary.ace"},
            {acewriter::Fault::HeaderPastEnd, "partial_header.ace"},
            {acewriter::Fault::NoAddSizeFlag, "bad_no_addsize.ace"},
        };
        // The damaged entry comes second, behind an intact one, so that the archive holds a good
        // entry before the fault.
        for (const auto& f : faults) {
            Archive a;
            a.addFile("before.txt", text(300, 17), with(Method::Lz77));
            EntryOptions o = with(Method::Lz77);
            o.fault = f.fault;
            a.addFile("damaged.txt", text(600, 18), o);
            save(f.name, a);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_make_seeds: %s\n", e.what());
        return 1;
    }
    std::printf("%d seeds written to %s\n", written, dir.c_str());
    return 0;
}
