// huffman.cpp - building ACE code tables in the encoder's own order.
#include "huffman.h"

#include <algorithm>
#include <utility>

namespace unace {
namespace {

// Turns transmitted code widths into flat lookup tables indexed by the next maxWidth bits.
// readHuffmanTable() first builds a small table for the widths' own code, decodes the widths with
// it, then builds the real table; both go through buildHuffmanTable(), which sorts symbols by
// width and hands out table slots in that order. An entry holds the symbol in its low 9 bits and
// the bits to consume above them.
constexpr unsigned kMaxSymbols = 290;

// Sorts key[lo..hi] into non-increasing order and carries sym[] along. This
// is the compressor's quicksort (rightmost key as pivot, two-element ranges
// handled apart); its tie order decides which code each symbol gets, so it
// must stay exactly as it is. Depth is bounded by the range length.
void sortDescending(std::uint8_t* key, std::uint16_t* sym, int lo, int hi) {
    const std::uint8_t pivot = key[hi];
    int l = lo;
    int r = hi;
    // Both scans stop at keys equal to the pivot, which keeps them inside the range and swaps
    // equal keys too. Two symbols of width 1 therefore change places.
    for (;;) {
        while (key[l] > pivot) ++l;
        while (key[r] < pivot) --r;
        if (l <= r) {
            std::swap(key[l], key[r]);
            std::swap(sym[l], sym[r]);
            ++l;
            --r;
        }
        // When l == r that element belongs to both ranges below, so sorting the left one can
        // change what the right one starts with.
        if (l >= r) break;
    }
    if (r - lo >= 2) {
        sortDescending(key, sym, lo, r);
    } else if (r - lo == 1 && key[lo] < key[r]) {
        std::swap(key[lo], key[r]);
        std::swap(sym[lo], sym[r]);
    }
    if (hi - l >= 2) {
        sortDescending(key, sym, l, hi);
    } else if (hi - l == 1 && key[l] < key[hi]) {
        std::swap(key[l], key[hi]);
        std::swap(sym[l], sym[hi]);
    }
}

}  // namespace

bool buildHuffmanTable(std::uint8_t* widths, unsigned n, unsigned maxWidth, std::uint16_t* table) {
    const std::size_t size = std::size_t{1} << maxWidth;
    if (n == 0 || n > kMaxSymbols) return false;
    std::uint8_t key[kMaxSymbols];
    std::uint16_t sym[kMaxSymbols];
    for (unsigned i = 0; i < n; ++i) {
        key[i] = widths[i];
        sym[i] = static_cast<std::uint16_t>(i);
    }
    if (n > 1) sortDescending(key, sym, 0, static_cast<int>(n) - 1);

    unsigned used = 0;
    while (used < n && key[used] != 0) ++used;
    // A code with fewer than two symbols still consumes one bit. With no widths at all, key[0] is
    // 0 and the symbol sorted first fills the whole table.
    if (used < 2) {
        widths[sym[0]] = 1;
        if (used == 0) used = 1;
    }

    std::size_t pos = 0;
    // Runs from the shortest code to the longest, so every block starts at a multiple of its own
    // size and is one bit prefix. With maxWidth 3, widths 1, 2, 2 take slots 0..3, 4..5 and 6..7.
    for (unsigned j = used; j-- > 0;) {
        const unsigned w = key[j];
        if (w > maxWidth) return false;
        const std::size_t count = size >> w;
        // The widths ask for more codes than exist. Slots written so far stay, so the table is
        // unusable after false.
        if (pos + count > size) return false;
        const auto entry = static_cast<std::uint16_t>(sym[j] | (widths[sym[j]] << 9));
        std::fill(table + pos, table + pos + count, entry);
        pos += count;
    }
    std::fill(table + pos, table + size, kInvalidEntry);
    return true;
}

CodecStatus readHuffmanTable(BitReader& bits, unsigned maxWidth, unsigned maxSymbols,
                             std::uint16_t* table) {
    unsigned count = bits.read(9) + 1;
    // maxSymbols must be at most kMaxSymbols, the size of the arrays below.
    if (count > maxSymbols) count = maxSymbols;
    const unsigned lower = bits.read(4);
    const unsigned upper = bits.read(4);

    std::uint8_t widthWidths[16];
    for (unsigned i = 0; i <= upper; ++i) widthWidths[i] = static_cast<std::uint8_t>(bits.read(3));
    std::uint16_t widthTable[1u << 7];
    // Widths of 3 bits are at most 7, so a 7-bit index is enough.
    if (!buildHuffmanTable(widthWidths, upper + 1, 7, widthTable))
        return bits.failure(CodecStatus::Corrupt);

    std::uint8_t raw[kMaxSymbols];
    unsigned len = 0;
    while (len < count) {
        bits.refill();
        const std::uint16_t e = widthTable[bits.peek(7)];
        bits.skip(e >> 9);
        const unsigned c = e & 0x1FFu;
        if (c < upper) {
            raw[len++] = static_cast<std::uint8_t>(c);
        } else if (c == upper) {
            // The symbol `upper` stands for 4..19 zeros, cut at count so the fill stays in raw.
            const unsigned run = std::min(bits.read(4) + 4, count - len);
            std::fill(raw + len, raw + len + run, std::uint8_t{0});
            len += run;
        } else {
            // Only symbols 0..upper were given codes, so this is a slot without one.
            return bits.failure(CodecStatus::Corrupt);
        }
    }
    // Values are differences modulo upper: with upper = 5, 3, 4, 0 become 3, 2, 2, so a zero
    // repeats the previous width. When upper is 0 all values are zero and the modulo would divide
    // by zero.
    if (upper > 0)
        for (unsigned i = 1; i < count; ++i)
            raw[i] = static_cast<std::uint8_t>((raw[i] + raw[i - 1]) % upper);

    std::uint8_t widths[kMaxSymbols];
    // Zero keeps meaning no code; with lower = 2, values 0, 1, 3 become widths 0, 3, 5.
    for (unsigned i = 0; i < count; ++i)
        widths[i] = raw[i] ? static_cast<std::uint8_t>(raw[i] + lower) : 0;
    if (!buildHuffmanTable(widths, count, maxWidth, table)) return bits.failure(CodecStatus::Corrupt);
    // One late check is enough to end on short input, since each pass of the loop adds a value or
    // fails.
    if (bits.overrun()) return bits.failure(CodecStatus::Truncated);
    return CodecStatus::Ok;
}

}  // namespace unace
