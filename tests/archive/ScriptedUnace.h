/*
 * ScriptedUnace.h - a stand-in for libunace that plays back scripted archives.
 *
 * A test executable that compiles ScriptedUnace.cpp and exports its symbols
 * (ENABLE_EXPORTS) defines the five unace functions itself, and the
 * extended open (ACEOpenArchiveEx, logged as an open) and read
 * (ACEReadEntryEx, logged as a read; an entry with a password is flagged
 * encrypted); the dynamic
 * linker binds the component package's calls to these definitions ahead of
 * the real library's. That lets a test choose every code, size, name and
 * callback the component sees, and read back the calls it made.
 *
 *     scripted::Archive a;
 *     a.entries.push_back({.name = "a.txt", .codes = {ACE_ERR_EXISTS}});
 *     std::string path = scripted::Install(dir, "a.ace", a);
 *     ace->ExtractAllFiles(path, dir);
 *     EXPECT_EQ(scripted::Calls(), (std::vector<std::string>{...}));
 */
#ifndef TESTS_ARCHIVE_SCRIPTEDUNACE_H
#define TESTS_ARCHIVE_SCRIPTEDUNACE_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace scripted {

// One call the library makes into the component while it processes an entry.
struct Callback {
    enum Kind { ChangeVolume, ProcessData } kind = ProcessData;
    std::string volume;  // ChangeVolume: the name handed over
    int32_t state = 1;   // ChangeVolume: 0 asks for the volume
    uint32_t block = 0;  // ProcessData
    int32_t size = 0;    // ProcessData
};

struct Entry {
    std::string volume = "/scripted/archive.ace";
    std::string name;
    uint32_t packedSize = 0;
    uint32_t unpackedSize = 0;
    uint32_t fileTime = 0x50210000;  // 2020-01-01 00:00
    // Answers of the first ACEProcessFile calls for this entry, one a call;
    // after them the entry behaves by the fields below (0 when nothing
    // stands in the way).
    std::vector<int32_t> codes;
    // The target exists: operation 2 answers 11, operation 3 replaces it.
    bool exists = false;
    // Encrypted: 131 until a password is set, then 9 unless it is this one.
    std::string password;
    // Made before the entry's answer, only when the archive was opened with
    // the callbacks; a 0 answer ends the call with 255.
    std::vector<Callback> callbacks;
    // Plays every callback even after one answered stop (a careless library).
    bool ignoresStop = false;
};

struct Archive {
    int32_t openResult = 0;
    int32_t extractOpenResult = 0;  // answered to an open in mode 1 only
    std::string comment;            // copied into the comment buffer, no zero added
    uint32_t commentSize = 0;       // reported size; 0 with a comment: its length
    int32_t firstReadCode = 0;      // non-zero: the first ACEReadHeader answers it
    std::vector<Entry> entries;
    int32_t endCode = 128;  // ACEReadHeader after the last entry
};

// Writes a placeholder file dir/name (so FileExists holds) and serves a for
// that path until the next Reset. Returns the path.
std::string Install(const std::string& dir, const std::string& name, const Archive& a);

// Forgets every archive and the call log.
void Reset();

// The calls made since the last Reset, one line each:
//   "open <mode> <callbacks: cb|-> <path>", "read <code>",
//   "process <op> <dest or null>", "password <text>", "close <handle>".
const std::vector<std::string>& Calls();

// Handles returned by ACEOpenArchive and not closed yet.
int OpenHandles();

// Runs inside the next ACEProcessFile call of any archive, before its answer.
void OnNextProcess(std::function<void()> hook);

}  // namespace scripted

#endif
