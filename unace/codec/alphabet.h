// alphabet.h - the numbers of ACE's codes: the LZ77 and SOUND alphabets,
// the code table widths and the transmitted table's fields, the type-2
// modes and their records, and the packed entry of a lookup table. The
// reader decodes with these names, the project's writer and the tests'
// stream writer encode with them.
#pragma once

#include <cstdint>

namespace unace {

// --- The LZ77 main alphabet (types 1 and 2; comments share its first part) --
//
//     0 .. 255    a literal byte
//   256 .. 259    a match at one of the four most recent distances
//   260 .. 282    a match at a new distance of class n = symbol - 260
//   283           TYPECODE: a mode record follows (type 2 only)
//   284           has a width slot, is never decoded
inline constexpr unsigned kLiteralSymbols = 256;
inline constexpr unsigned kSymRepeat = 256;  // first repeat symbol, slot 0
inline constexpr unsigned kRepeatSlots = 4;
inline constexpr unsigned kSymNewDistance = kSymRepeat + kRepeatSlots;        // 260, class 0
inline constexpr unsigned kDistanceClasses = 23;                              // n = 0 .. 22
inline constexpr unsigned kSymTypeCode = kSymNewDistance + kDistanceClasses;  // 283
inline constexpr unsigned kMainSymbols = kSymTypeCode + 2;                    // 285 widths at most

// Class n >= 2 carries n - 1 extra bits below a leading one: raw distances
// (distance - 1) up to 2^22 - 1.
inline constexpr unsigned kMaxDistanceExtraBits = kDistanceClasses - 2;  // 21
inline constexpr unsigned kMaxDictionaryBits = 22;

// The length alphabet: symbol L means a match of L plus an adjustment that
// depends on the main symbol (2, 3 or 4).
inline constexpr unsigned kLengthSymbols = 256;
inline constexpr unsigned kMaxMatch = kLengthSymbols - 1 + 4;  // 259

// Matches of a new distance are one byte longer past these raw distances.
inline constexpr std::uint32_t kShortDistanceMax = 255;    // L + 2 up to here
inline constexpr std::uint32_t kMiddleDistanceMax = 8191;  // L + 3 up to here, then L + 4

// --- Comments: symbol 256 + k copies k + 2 predicted bytes ------------------
inline constexpr unsigned kCommentSymbols = kMainSymbols;
inline constexpr unsigned kCommentMinCopy = 2;
inline constexpr unsigned kCommentSizeBits = 15;

// --- SOUND symbols ---------------------------------------------------------
inline constexpr unsigned kSoundSymbols = 290;
inline constexpr unsigned kSoundSymRecord = 288;

// --- Code tables -------------------------------------------------------------
// Widest code of each table; a lookup table has 2^width entries at most.
inline constexpr unsigned kLz77CodeWidth = 11;  // main, length and comment codes
inline constexpr unsigned kSoundCodeWidth = 10;
inline constexpr unsigned kWidthCodeWidth = 7;  // the inner code of the widths
inline constexpr unsigned kMaxTableSymbols = kSoundSymbols;

// A transmitted table: count - 1, the lower and upper width bounds, the
// inner code's widths for 0..upper, then the coded widths, where `upper`
// stands for a run of kRunMin.. repeats.
inline constexpr unsigned kTableCountBits = 9;
inline constexpr unsigned kTableBoundBits = 4;
inline constexpr unsigned kWidthWidthBits = 3;
inline constexpr unsigned kRunLengthBits = 4;
inline constexpr unsigned kRunMin = 4;

// Main symbols in a block, counted in this many bits (0 is invalid).
inline constexpr unsigned kBlockCountBits = 15;

// --- Type-2 modes and the record that selects one ----------------------------
enum Mode : unsigned {
    kModeLz77 = 0,
    kModeDelta = 1,
    kModeExe = 2,
    kModeSound8 = 3,
    kModeSound16 = 4,
    kModeSound32A = 5,
    kModeSound32B = 6,
    kModePic = 7,
};
inline constexpr unsigned kLastMode = kModePic;
inline constexpr unsigned kModeBits = 8;
inline constexpr unsigned kDeltaDistBits = 8;
inline constexpr unsigned kDeltaLenBits = 17;
inline constexpr unsigned kExeParamBits = 8;

// --- The packed entry of a lookup table ------------------------------------------
//
//     bit 15..9   width: the bits the code consumes (1 .. 11)
//     bit  8..0   symbol
//
// Entries no code reaches hold kInvalidSymbol with width 1, so a decoder
// always makes progress and meets the bad code as an out-of-range symbol.
inline constexpr unsigned kEntryWidthShift = 9;
inline constexpr unsigned kEntrySymbolMask = (1u << kEntryWidthShift) - 1;
inline constexpr unsigned kInvalidSymbol = kEntrySymbolMask;  // 511

constexpr std::uint16_t makeEntry(unsigned symbol, unsigned width) {
    return static_cast<std::uint16_t>(symbol | (width << kEntryWidthShift));
}
constexpr unsigned entrySymbol(std::uint16_t e) { return e & kEntrySymbolMask; }
constexpr unsigned entryWidth(std::uint16_t e) { return e >> kEntryWidthShift; }

inline constexpr std::uint16_t kInvalidEntry = makeEntry(kInvalidSymbol, 1);

static_assert(kMaxTableSymbols <= kInvalidSymbol, "every symbol fits an entry");
static_assert(kLz77CodeWidth < (1u << (16 - kEntryWidthShift)), "every width fits an entry");
static_assert(kMainSymbols <= (1u << kTableCountBits), "a count covers the main alphabet");

}  // namespace unace
