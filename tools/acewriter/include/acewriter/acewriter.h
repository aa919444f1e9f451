// acewriter.h - writing ACE archives, for tests, benchmarks and the sample.
//
// The writer produces what a correct ACE 2.0 reader expects, bit for bit:
// stored, LZ77 (type 1) and blocked (type 2, with its DELTA, EXE, SOUND and
// PIC modes) entries, directories, archive and entry comments, solid
// archives, encrypted entries and multi-volume sets. On request it also makes
// broken archives of well-known kinds, so a reader's error paths have inputs.
//
// Usage:
//
//     acewriter::Archive a;
//     a.setComment("made by a test");
//     a.addDirectory("docs");
//     acewriter::EntryOptions o;
//     o.method = acewriter::Method::Lz77;
//     a.addFile("docs\\readme.txt", bytes, o);
//     std::vector<std::string> volumes = a.write("/tmp/x/test.ace");
//
// Entry names are stored as given ('\' separated, relative); addFile refuses
// absolute names and '..' components unless EntryOptions::rawName is set.
// Bytes given to addFile are kept until write(); a file given to
// addFileFrom is read at write(), a chunk at a time. Entries are coded and
// written one after the other as they are read, so writing takes memory
// bounded by the dictionary and a chunk (about 10 times the dictionary at
// most), whatever the sizes of the entries. Errors throw acewriter::Error.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace acewriter {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Method { Stored, Lz77, Blocked };

// How hard the LZ77 match finder looks.
enum class Level { Fast, Best };

// Type-2 mode of an entry: Auto picks by content, the others force one mode
// for the whole entry (headers of WAV and BMP files stay in plain LZ77).
// Mixed cycles through every mode and variant in 4 KiB runs, whatever the
// content, so one entry holds every kind of mode switch.
enum class Submode { Auto, Lz77, Delta, Exe, Sound, Pic, Mixed };

// Broken archives on request; each damages one entry (or its header).
enum class Fault {
    None,
    HeaderCrc,         // HEAD_CRC of the file header does not match
    DataCrc,           // CRC32 field does not match the data
    TruncatedData,     // the volume ends inside the packed data
    OrigSizeTooLarge,  // ORIG_SIZE claims more bytes than the stream holds
    OrigSizeTooSmall,  // ORIG_SIZE claims fewer bytes than were packed
    PackSizePastEnd,   // PACK_SIZE points beyond the end of the volume
    BadDictionary,     // dictionary code 13 (8 MiB), beyond what ACE allows
    HeaderPastEnd,     // HEAD_SIZE reaches beyond the end of the volume
    NoAddSizeFlag,     // file header without the ADDSIZE flag
    CorruptData,       // bytes in the middle of the packed data flipped
    DistanceTooFar,    // (LZ77, blocked) the stream's first match reaches before its start
};

struct EntryOptions {
    Method method = Method::Lz77;
    Level level = Level::Best;
    Submode submode = Submode::Auto;
    unsigned dictBits = 20;               // 10..22: dictionary of 2^dictBits bytes
    std::string password;                 // non-empty: the entry is encrypted
    std::string comment;                  // entry comment, empty = none
    std::uint32_t dosTime = 0x5A2B3C4Du;  // DOS date/time of the entry
    std::uint32_t attributes = 0x20;      // DOS attributes (0x10 is added for directories)
    bool storeIfLarger = true;            // store what packing would not make smaller
    bool rawName = false;                 // store the name unchecked (hostile names)
    bool header64 = false;                // type-3 header with 64-bit sizes (always past 4 GiB)
    Fault fault = Fault::None;
    // Geometry for PIC: bytes per row and bytes per pixel (0 = from a BMP
    // header, else 256 x 1).
    unsigned picWidth = 0;
    unsigned picPlanes = 0;
    // Sound layout: 3..6 forces SOUND_8, SOUND_16, SOUND_32A, SOUND_32B;
    // 0 = from a WAV header, else SOUND_16.
    unsigned soundMode = 0;
    // DELTA distance (1..255), 0 = chosen from the data.
    unsigned deltaDistance = 0;
};

// The type-2 modes (0 LZ77, 1 DELTA, 2 EXE, 3..6 SOUND, 7 PIC) and their
// names in reports.
constexpr unsigned kModeCount = 8;
extern const char* const kModeNames[kModeCount];

// What write() or build() did with an entry.
struct EntryReport {
    std::string name;
    bool directory = false;
    unsigned compType = 0;  // 0 stored, 1 LZ77, 2 blocked
    std::uint64_t size = 0;
    std::uint64_t packed = 0;                           // over all its pieces
    std::array<std::uint64_t, kModeCount> modeBytes{};  // plain bytes in each mode (type 2)
};

struct ArchiveOptions {
    bool solid = false;
    std::uint64_t volumeSize = 0;         // 0 = one volume; else the largest volume file
    std::uint32_t dosTime = 0x5A2B3C4Du;  // creation time in the main header
    int host = -1;                        // HOST byte; -1: Win32, or Unix for non-ASCII names
    bool locked = false;                  // LOCKED flag (no effect on reading)
    // Bytes in front of the first volume, as a self-extractor has them; a
    // non-empty stub sets the SFX flag.
    std::vector<std::uint8_t> stub;
};

class Archive {
public:
    Archive();
    explicit Archive(const ArchiveOptions& options);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    ArchiveOptions& options() { return options_; }
    void setComment(std::string_view text);

    void addFile(std::string_view name, std::vector<std::uint8_t> bytes,
                 const EntryOptions& options = {});
    void addFile(std::string_view name, std::string_view text, const EntryOptions& options = {});
    void addDirectory(std::string_view name, const EntryOptions& options = {});
    // A file from disk, read when the archive is written; its time and
    // read-only bit replace those of options.
    void addFileFrom(std::string_view name, const std::string& diskPath,
                     const EntryOptions& options = {});

    // Writes the archive; returns the paths of the volumes written, first
    // volume first (PATH, then PATH with .c00, .c01, ...). On an error none
    // of them is left.
    std::vector<std::string> write(const std::string& path) const;

    // The bytes write() would produce, one buffer a volume.
    std::vector<std::vector<std::uint8_t>> build() const;

    // One line for each entry the last write() or build() wrote.
    const std::vector<EntryReport>& report() const { return report_; }

    struct Entry;

private:
    ArchiveOptions options_;
    std::string comment_;
    std::vector<Entry> entries_;
    mutable std::vector<EntryReport> report_;
};

// Names of the volumes of a set whose first volume is `first`: index 0 is
// `first` itself, 1 is .c00 (.C00 for an upper-case extension), ...
std::string volumeName(const std::string& first, unsigned index);

// Compressed form of a comment (as stored after COMMENT_SIZE).
std::vector<std::uint8_t> encodeComment(std::string_view text);

// DOS date/time of a Unix time, in local time.
std::uint32_t dosTime(std::int64_t unixSeconds);

}  // namespace acewriter
