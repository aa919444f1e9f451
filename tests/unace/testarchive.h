// testarchive.h - small hand-made archives of stored entries, for the cases
// the real fixtures do not show (names, existing targets, damaged data).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testace {

struct StoredEntry {
    std::string name;  // stored as given
    std::string data;
    std::uint32_t attributes = 0x20;  // 0x10 makes it a directory
    std::uint32_t time = 0x5A2B3C4D;  // 2025-01-11 07:34:26
    bool badCrc = false;              // store a CRC that does not match the data
    std::uint64_t claimedSize = 0;    // ORIG_SIZE to store instead of the real one;
                                      // above 32 bits it takes a 64-bit header
    bool claimEmpty = false;          // ORIG_SIZE 0, whatever the data
};

// A single-volume archive, host 2 (Win32), version 2.0. A non-empty
// `packedComment` is stored as the archive comment's compressed bytes.
std::string buildArchive(const std::vector<StoredEntry>& entries, std::uint16_t mainFlags = 0,
                         const std::string& packedComment = {});

// Writes a volume set (NAME.ace, NAME.c00 ... NAME.c99, NAME.100 ...) that
// holds one stored entry split into `volumes` pieces, then `after` in the
// last volume. Volume numbers wrap after 255, as the u8 field does. Returns
// the paths, first volume first.
std::vector<std::string> writeSplitStored(const std::string& first, const std::string& name,
                                          const std::string& data, unsigned volumes,
                                          const StoredEntry& after);

// Writes a single-volume archive of one stored entry of `size` bytes, each
// byte (offset * 7) % 251, streamed (nothing of that size in memory).
void writeLargeStoredArchive(const std::string& path, const std::string& name, std::uint64_t size);
// The byte at `offset` of such an entry.
inline char largeStoredByte(std::uint64_t offset) { return static_cast<char>((offset * 7) % 251); }

// Helpers around the file system of a test.
std::string makeTempDir();
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
void removeTree(const std::string& path);
// Every file and directory below root, as relative paths ("a/b"), sorted.
std::vector<std::string> listTree(const std::string& root);

}  // namespace testace
