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
};

// A single-volume archive, host 2 (Win32), version 2.0. A non-empty
// `packedComment` is stored as the archive comment's compressed bytes.
std::string buildArchive(const std::vector<StoredEntry>& entries, std::uint16_t mainFlags = 0,
                         const std::string& packedComment = {});

// Helpers around the file system of a test.
std::string makeTempDir();
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
void removeTree(const std::string& path);
// Every file and directory below root, as relative paths ("a/b"), sorted.
std::vector<std::string> listTree(const std::string& root);

}  // namespace testace
