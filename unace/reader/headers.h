// headers.h - the blocks of an ACE volume: framing, main header, file headers.
//
// Every block starts with HEAD_CRC (u16) and HEAD_SIZE (u16), followed by
// HEAD_SIZE header bytes (the "body", from HEAD_TYPE on) and, when the ADDSIZE
// flag is set, ADDSIZE bytes of data. The parsers below take the body; the
// offsets they name are body offsets (block offset - 4).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format.h"

namespace unace {

class InputFile;

// Highest VER_EXTRACT this reader extracts (2.0).
constexpr std::uint8_t kMaxVersionExtract = 20;

// One block as framed in a volume.
struct Block {
    std::uint64_t pos = 0;  // file offset of HEAD_CRC
    std::uint8_t type = 0;
    std::uint16_t flags = 0;
    std::uint64_t addSize = 0;       // 0 without the ADDSIZE flag
    std::vector<std::uint8_t> body;  // the HEAD_SIZE bytes from HEAD_TYPE on

    std::uint64_t dataPos() const { return pos + 4 + body.size(); }
};

struct MainHeader {
    std::uint16_t flags = 0;
    std::uint8_t versionExtract = 0;
    std::uint8_t versionCreated = 0;
    std::uint8_t host = 0;
    std::uint8_t volumeNumber = 0;
    std::uint32_t timeCreated = 0;
    std::vector<std::uint8_t> comment;  // compressed comment bytes, empty if none

    bool solid() const { return (flags & kMainSolid) != 0; }
    bool multiVolume() const { return (flags & kMainMultiVolume) != 0; }
};

struct FileHeader {
    std::uint16_t flags = 0;
    std::uint64_t packSize = 0;  // this piece only
    std::uint64_t origSize = 0;  // the whole entry
    std::uint32_t time = 0;      // DOS date and time
    std::uint32_t attributes = 0;
    std::uint32_t crc = 0;
    std::uint8_t compType = 0;
    std::uint8_t quality = 0;
    std::uint16_t params = 0;
    std::string name;  // raw bytes, as stored (a zero byte too)
    std::vector<std::uint8_t> comment;

    bool isDirectory() const { return (attributes & kAttrDirectory) != 0; }
    bool encrypted() const { return (flags & kFilePassword) != 0; }
    bool continuesPrevious() const { return (flags & kFileContPrev) != 0; }
    bool continuesNext() const { return (flags & kFileContNext) != 0; }
    unsigned dictionaryBits() const { return 10u + (params & 15u); }
};

enum class BlockStatus {
    Ok,
    EndOfVolume,  // the volume ends exactly here
    Truncated,    // the volume ends inside the block header
    Corrupt,      // CRC mismatch or an impossible header
    ReadError,
};

// Reads and checks the block whose HEAD_CRC is at `pos`.
BlockStatus readBlock(InputFile& file, std::uint64_t pos, Block& out);

// Finds the main header: at offset 0, else behind a stub within the first
// 512 KiB. Fills `out` with the block and returns Ok, or Corrupt when the file
// holds no acceptable main header, or ReadError.
BlockStatus findMainHeader(InputFile& file, Block& out);

// Parse the body of a checked block; false when a field does not fit.
bool parseMainHeader(const Block& block, MainHeader& out);
bool parseFileHeader(const Block& block, FileHeader& out);

}  // namespace unace
