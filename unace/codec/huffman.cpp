// huffman.cpp - building ACE code tables in the encoder's own order.
#include "huffman.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace unace {
namespace {

constexpr unsigned kMaxSymbols = 290;

// Entries being sorted pack a width (bits 9 and up) with its symbol, so an
// exchange moves one value and comparing widths is comparing the packed
// value with the pivot width's bounds.
inline std::uint16_t widthBound(unsigned width) { return static_cast<std::uint16_t>(width << 9); }

// The sort of a range whose widths are all equal. It only moves symbols,
// and how depends on nothing but the length: the partition exchanges the
// ends pairwise all the way in, which reverses the range, and stops with
// l = hi - (m-1)/2 and r = lo + (m-1)/2 (the halves share the middle entry
// when the length m is odd); a half of two equal entries stays as it is.
void sortEqual(std::uint16_t* v, int lo, int hi) {
    std::reverse(v + lo, v + hi + 1);
    const int half = (hi - lo) / 2;
    if (half >= 2) {
        sortEqual(v, lo, lo + half);
        sortEqual(v, hi - half, hi);
    }
}

// Sorts v[lo..hi] into non-increasing order of width. This is the
// compressor's quicksort (rightmost width as pivot, two-element ranges
// handled apart); its tie order decides which code each symbol gets, so it
// must give exactly what that sort gives. Depth is bounded by the range
// length. A range of one width takes the short way above, a range of
// unused symbols no way at all.
void sortDescending(std::uint16_t* v, int lo, int hi) {
    const std::uint16_t pivotLow = static_cast<std::uint16_t>(v[hi] & ~0x1FFu);
    const std::uint16_t pivotHigh = static_cast<std::uint16_t>(pivotLow + widthBound(1));
    {
        int i = lo;
        while (i < hi && static_cast<std::uint16_t>(v[i] - pivotLow) < widthBound(1)) ++i;
        if (i == hi) {
            // Unused symbols get no code, so their order is of no account,
            // except for the first entry of an all-unused table.
            if (pivotLow != 0 || lo == 0) sortEqual(v, lo, hi);
            return;
        }
    }
    int l = lo;
    int r = hi;
    for (;;) {
        while (v[l] >= pivotHigh) ++l;
        while (v[r] < pivotLow) --r;
        if (l <= r) {
            std::swap(v[l], v[r]);
            ++l;
            --r;
        }
        if (l >= r) break;
    }
    if (r - lo >= 2) {
        sortDescending(v, lo, r);
    } else if (r - lo == 1 && (v[lo] >> 9) < (v[r] >> 9)) {
        std::swap(v[lo], v[r]);
    }
    if (hi - l >= 2) {
        // With the narrowest width, 0, as pivot everything right of r is an
        // unused symbol; only at l == r the entry there (put there by the
        // sort of the left part) may be another one.
        const bool allUnused = pivotLow == 0 && (l > r || v[l] < widthBound(1));
        if (!allUnused) sortDescending(v, l, hi);
    } else if (hi - l == 1 && (v[l] >> 9) < (v[hi] >> 9)) {
        std::swap(v[l], v[hi]);
    }
}

// Fills count entries: sixteen at a time while sixteen are left (runs of
// codes are powers of two long), then eight, then one by one.
void fillEntries(std::uint16_t* at, std::size_t count, std::uint16_t entry) {
    std::uint16_t block[8];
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

}  // namespace

bool buildHuffmanTable(std::uint8_t* widths, unsigned n, unsigned maxWidth, std::uint16_t* table) {
    const std::size_t size = std::size_t{1} << maxWidth;
    if (n == 0 || n > kMaxSymbols) return false;
    unsigned widest = 0;
    for (unsigned i = 0; i < n; ++i) widest = std::max<unsigned>(widest, widths[i]);
    if (widest > maxWidth) return false;  // no order makes such a code valid
    std::uint16_t v[kMaxSymbols];
    for (unsigned i = 0; i < n; ++i) v[i] = static_cast<std::uint16_t>(widthBound(widths[i]) | i);
    if (n > 1) sortDescending(v, 0, static_cast<int>(n) - 1);

    unsigned used = 0;
    while (used < n && v[used] >= widthBound(1)) ++used;
    if (used < 2) {
        widths[v[0] & 0x1FFu] = 1;
        if (used == 0) used = 1;
    }

    std::size_t pos = 0;
    for (unsigned j = used; j-- > 0;) {
        const unsigned w = v[j] >> 9;
        const unsigned sym = v[j] & 0x1FFu;
        const std::size_t count = size >> w;
        if (pos + count > size) return false;
        fillEntries(table + pos, count, static_cast<std::uint16_t>(sym | (widths[sym] << 9)));
        pos += count;
    }
    fillEntries(table + pos, size - pos, kInvalidEntry);
    return true;
}

CodecStatus readHuffmanTable(BitReader& bits, unsigned maxWidth, unsigned maxSymbols,
                             std::uint16_t* table) {
    unsigned count = bits.read(9) + 1;
    if (count > maxSymbols) count = maxSymbols;
    const unsigned lower = bits.read(4);
    const unsigned upper = bits.read(4);

    std::uint8_t widthWidths[16];
    for (unsigned i = 0; i <= upper; ++i) widthWidths[i] = static_cast<std::uint8_t>(bits.read(3));
    std::uint16_t widthTable[1u << 7];
    if (!buildHuffmanTable(widthWidths, upper + 1, 7, widthTable))
        return bits.failure(CodecStatus::Corrupt);

    // Each value sent is the difference modulo upper to the previous raw
    // value, a run code repeats the previous one; raw 0 is an unused
    // symbol, raw r the width r + lower. The running sum is kept as the
    // values come (both terms are below upper, so it wraps at most once),
    // and a run becomes one fill. The widths are byte stores, which may
    // alias the reader: its registers stay in a local for the loop. A width
    // code takes at most 7 bits and a run 4 more, well within what one
    // refill guarantees.
    const auto widthOf = [lower](unsigned raw) {
        return static_cast<std::uint8_t>(raw ? raw + lower : 0);
    };
    std::uint8_t widths[kMaxSymbols];
    unsigned len = 0;
    unsigned prev = 0;
    BitRegs r = bits.regs();
    while (len < count) {
        bits.refill(r);
        const std::uint16_t e = widthTable[r.peek(7)];
        r.skip(e >> 9);
        const unsigned c = e & 0x1FFu;
        if (c < upper) {
            unsigned sum = c + prev;
            if (sum >= upper) sum -= upper;
            prev = sum;
            widths[len++] = widthOf(sum);
        } else if (c == upper) {
            const unsigned run = std::min(r.peek(4) + 4, count - len);
            r.skip(4);
            std::memset(widths + len, widthOf(prev), run);
            len += run;
        } else {
            bits.setRegs(r);
            return bits.failure(CodecStatus::Corrupt);
        }
    }
    bits.setRegs(r);
    if (!buildHuffmanTable(widths, count, maxWidth, table))
        return bits.failure(CodecStatus::Corrupt);
    if (bits.overrun()) return bits.failure(CodecStatus::Truncated);
    return CodecStatus::Ok;
}

}  // namespace unace
