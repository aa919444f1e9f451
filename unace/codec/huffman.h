// huffman.h - ACE code tables: transmission and direct lookup decoding.
//
// A table is indexed by the next MaxWidth bits of the stream. Each entry
// packs a symbol and the number of bits its code consumes:
//
//     bit 15..9   width (1..MaxWidth)
//     bit  8..0   symbol
//
// Entries no code reaches hold kInvalidSymbol with width 1, so a decoder
// always makes progress and meets the bad code as an out-of-range symbol.
#pragma once

#include "bitreader.h"

#include <array>
#include <cstdint>

namespace unace {

inline constexpr unsigned kInvalidSymbol = 511;
inline constexpr std::uint16_t kInvalidEntry = kInvalidSymbol | (1u << 9);

// Fills table[0 .. 2^maxWidth) from the code widths of symbols 0..n-1
// (n <= 290). Codes are handed out shortest first, equal widths in the order
// of ACE's own sort. A degenerate code (fewer than two used symbols) makes
// the first symbol after the sort consume one bit. Returns false for a width
// above maxWidth or an over-full code.
bool buildHuffmanTable(std::uint8_t* widths, unsigned n, unsigned maxWidth, std::uint16_t* table);

// Reads a transmitted table (count, lower and upper width bounds, the width
// alphabet's own code, difference-coded widths) and builds it.
CodecStatus readHuffmanTable(BitReader& bits, unsigned maxWidth, unsigned maxSymbols,
                             std::uint16_t* table);

template <unsigned MaxWidth>
struct HuffmanTable {
    static constexpr unsigned kWidth = MaxWidth;
    std::array<std::uint16_t, std::size_t{1} << MaxWidth> entries;

    CodecStatus read(BitReader& bits, unsigned maxSymbols) {
        return readHuffmanTable(bits, MaxWidth, maxSymbols, entries.data());
    }
    // The caller has refilled the reader (at least MaxWidth bits buffered);
    // Bits is a BitReader or its BitRegs.
    template <class Bits>
    unsigned decode(Bits& bits) const {
        const std::uint16_t e = entries[bits.peek(MaxWidth)];
        bits.skip(e >> 9);
        return e & 0x1FFu;
    }
};

}  // namespace unace
