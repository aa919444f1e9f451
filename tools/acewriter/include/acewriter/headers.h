// headers.h - the main header and the file header, as bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive_format.h"

namespace acewriter {

struct MainHeader {
    std::uint16_t flags = 0;
    std::uint8_t verExtract = 20;
    std::uint8_t verCreated = 20;
    std::uint8_t host = 2;
    std::uint8_t volume = 0;
    std::uint32_t time = 0;
    std::vector<std::uint8_t> comment;  // compressed; sets the comment flag
};

struct FileHeader {
    std::uint16_t flags = unace::kFlagAddSize;
    bool wide = false;  // type 3, 64-bit sizes
    std::uint64_t packSize = 0;
    std::uint64_t origSize = 0;
    std::uint32_t time = 0;
    std::uint32_t attributes = 0;
    std::uint32_t crc = 0xFFFFFFFFu;
    std::uint8_t compType = 0;
    std::uint8_t quality = 0;
    std::uint16_t params = 0;
    std::string name;
    std::vector<std::uint8_t> comment;  // compressed; sets the comment flag
};

std::vector<std::uint8_t> serialize(const MainHeader& h);
std::vector<std::uint8_t> serialize(const FileHeader& h);

// Offsets of the file header fields that faults are made from.
constexpr std::size_t kHeadCrcOffset = 0;
constexpr std::size_t kHeadSizeOffset = 2;
constexpr std::size_t kHeadFlagsOffset = 5;
constexpr std::size_t kPackSizeOffset = 7;
constexpr std::size_t kOrigSizeOffset = 11;    // type 1
constexpr std::size_t kFileCrcOffset = 23;     // type 1
constexpr std::size_t kParamsOffset = 29;      // type 1
constexpr std::size_t kOrigSizeOffset64 = 15;  // type 3
constexpr std::size_t kFileCrcOffset64 = 31;   // type 3
constexpr std::size_t kParamsOffset64 = 37;    // type 3

// Recomputes HEAD_CRC after a header was changed.
void resealHeader(std::vector<std::uint8_t>& header);

}  // namespace acewriter
