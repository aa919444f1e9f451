// huffman.h - ACE code tables: transmission and direct lookup decoding.
//
// A table is indexed by the next MaxWidth bits of the stream; each entry
// packs a symbol and the number of bits its code consumes (alphabet.h).
#pragma once

#include "alphabet.h"
#include "bitreader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace unace {

// Fills table[0 .. 2^maxWidth) from the code widths of symbols 0..n-1
// (n <= kMaxTableSymbols). Codes are handed out shortest first, equal widths in the order
// of ACE's own sort. A degenerate code (fewer than two used symbols) makes
// the first symbol after the sort consume one bit. Returns false for a width
// above maxWidth or an over-full code.
bool buildHuffmanTable(std::uint8_t* widths, unsigned n, unsigned maxWidth, std::uint16_t* table);

// Reads a transmitted table (count, lower and upper width bounds, the width
// alphabet's own code, difference-coded widths) and builds it.
CodecStatus readHuffmanTable(BitReader& bits, unsigned maxWidth, unsigned maxSymbols,
                             std::uint16_t* table);

// The transmitted part alone: widths[0..sent) of the first
// min(count, maxSymbols) symbols.
CodecStatus readCodeWidths(BitReader& bits, unsigned maxSymbols, std::uint8_t* widths,
                           unsigned& sent);

// The order in which the codes of widths[0..n) are handed out: v[used - 1]
// gets the first (shortest) code, v[0] the last. Entries are packed as
// makeEntry(symbol, width as sent); widths[] gets the degenerate case's
// width 1. Returns used (>= 1), or 0 for n outside 1..kMaxTableSymbols or
// a width above maxWidth; `widest` is the largest width sent.
unsigned orderCodes(std::uint8_t* widths, unsigned n, unsigned maxWidth, std::uint16_t* v,
                    unsigned& widest);

// Fills count entries: sixteen at a time while sixteen are left (runs of
// codes are powers of two long), then eight, then one by one.
template <class Entry>
void fillEntries(Entry* at, std::size_t count, Entry entry) {
    Entry block[8];
    std::fill(block, block + 8, entry);
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        std::memcpy(at + i, block, sizeof block);
        std::memcpy(at + i + 8, block, sizeof block);
    }
    if (i + 8 <= count) {
        std::memcpy(at + i, block, sizeof block);
        i += 8;
    }
    for (; i < count; ++i) at[i] = entry;
}

// Fills a lookup table of 2^bits entries (bits at least the widest code)
// from codes in the order of orderCodes: each symbol's entries are
// make(symbol, width it consumes) or, where make takes a third argument,
// make(symbol, width, code) with the code's value, the rest `invalid`.
// False for an over-full code.
template <class Entry, class Make>
bool fillTable(const std::uint16_t* v, unsigned used, const std::uint8_t* widths, unsigned bits,
               Entry invalid, Make make, Entry* table) {
    const std::size_t size = std::size_t{1} << bits;
    std::size_t pos = 0;
    for (unsigned j = used; j-- > 0;) {
        const unsigned sym = entrySymbol(v[j]);
        const std::size_t count = size >> entryWidth(v[j]);
        if (pos + count > size) return false;
        Entry entry;
        if constexpr (std::is_invocable_v<Make, unsigned, unsigned, unsigned>) {
            // The code itself too (the first code of its width at the top).
            entry = static_cast<Entry>(
                make(sym, widths[sym], static_cast<unsigned>(pos >> (bits - widths[sym]))));
        } else {
            entry = static_cast<Entry>(make(sym, widths[sym]));
        }
        if (count <= 4) {
            // The longest codes, which are most of them, fill one, two or
            // four entries: four stores at pos + k * count / 4 cover each
            // case without a loop and stay inside the code's run.
            Entry* const at = table + pos;
            at[0] = entry;
            at[count >> 2] = entry;
            at[count >> 1] = entry;
            at[(3 * count) >> 2] = entry;
        } else {
            fillEntries(table + pos, count, entry);
        }
        pos += count;
    }
    fillEntries(table + pos, size - pos, invalid);
    return true;
}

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
        bits.skip(entryWidth(e));
        return entrySymbol(e);
    }
};

}  // namespace unace
