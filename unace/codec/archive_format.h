// archive_format.h - the numbers of the ACE format itself: block types,
// header flags, attributes, the signature. The reader parses with them, the
// project's writer writes with them (it sees only the codec's headers).
#pragma once

#include <cstddef>
#include <cstdint>

namespace unace {

enum BlockType : std::uint8_t {
    kBlockMain = 0,
    kBlockFile32 = 1,
    kBlockRecovery32 = 2,
    kBlockFile64 = 3,
    kBlockRecovery64A = 4,
    kBlockRecovery64B = 5,
};

// Flags common to all blocks.
constexpr std::uint16_t kFlagAddSize = 0x0001;
constexpr std::uint16_t kFlagComment = 0x0002;
constexpr std::uint16_t kFlag64Bit = 0x0004;

// Main header flags.
constexpr std::uint16_t kMainV20Format = 0x0100;
constexpr std::uint16_t kMainSfx = 0x0200;
constexpr std::uint16_t kMainMultiVolume = 0x0800;
constexpr std::uint16_t kMainAv = 0x1000;
constexpr std::uint16_t kMainRecovery = 0x2000;
constexpr std::uint16_t kMainLocked = 0x4000;
constexpr std::uint16_t kMainSolid = 0x8000;

// File header flags.
constexpr std::uint16_t kFileNtSecurity = 0x0400;
constexpr std::uint16_t kFileContPrev = 0x1000;
constexpr std::uint16_t kFileContNext = 0x2000;
constexpr std::uint16_t kFilePassword = 0x4000;
constexpr std::uint16_t kFileSolid = 0x8000;

constexpr std::uint32_t kAttrReadOnly = 0x01;
constexpr std::uint32_t kAttrDirectory = 0x10;

// "**ACE**", right after the main header's HEAD_FLAGS.
constexpr std::uint8_t kSignature[7] = {'*', '*', 'A', 'C', 'E', '*', '*'};

// Largest main header body (HEAD_SIZE) that counts as one.
constexpr std::size_t kMainHeaderMaxSize = 32768;

}  // namespace unace
