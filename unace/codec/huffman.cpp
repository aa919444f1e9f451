// huffman.cpp - building ACE code tables in the encoder's own order.
#include "huffman.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace unace {
namespace {

constexpr unsigned kMaxSymbols = kMaxTableSymbols;

// Entries being sorted are packed like table entries, width above symbol,
// so an exchange moves one value and comparing widths is comparing the
// packed value with the pivot width's bounds.
inline std::uint16_t widthBound(unsigned width) { return makeEntry(0, width); }

// The sort of a range whose widths are all equal. It only moves symbols,
// and how depends on nothing but the length: the partition exchanges the
// ends pairwise all the way in, which reverses the range, and stops with
// l = hi - (m-1)/2 and r = lo + (m-1)/2 (the halves share the middle entry
// when the length m is odd); a half of two equal entries stays as it is.
template <class T>
constexpr void sortEqualSlow(T* v, int lo, int hi) {
    for (int a = lo, b = hi; a < b; ++a, --b) {
        const T t = v[a];
        v[a] = v[b];
        v[b] = t;
    }
    const int half = (hi - lo) / 2;
    if (half >= 2) {
        sortEqualSlow(v, lo, lo + half);
        sortEqualSlow(v, hi - half, hi);
    }
}

// That order for every length up to kEqualOrders - 1, worked out at
// compile time: the entries of length m start at m(m-1)/2, entry k is the
// place in the unsorted range of what the sort puts at k.
constexpr unsigned kEqualOrders = 257;
constexpr std::size_t kEqualOrderBytes = std::size_t{kEqualOrders} * (kEqualOrders - 1) / 2;
using EqualOrders = std::array<std::uint8_t, kEqualOrderBytes>;

constexpr EqualOrders makeEqualOrders() {
    EqualOrders orders{};
    std::uint16_t idx[kEqualOrders] = {};
    std::size_t at = 0;
    for (unsigned m = 1; m < kEqualOrders; ++m) {
        for (unsigned k = 0; k < m; ++k) idx[k] = static_cast<std::uint16_t>(k);
        sortEqualSlow(idx, 0, static_cast<int>(m) - 1);
        for (unsigned k = 0; k < m; ++k) orders[at + k] = static_cast<std::uint8_t>(idx[k]);
        at += m;
    }
    return orders;
}
constexpr EqualOrders kEqualOrder = makeEqualOrders();

void sortEqual(std::uint16_t* v, int lo, int hi) {
    const auto m = static_cast<unsigned>(hi - lo + 1);
    if (m <= 4) {
        // Three or four entries (the most common): the halves are too short
        // to sort, so the order is the reversal alone.
        std::swap(v[lo], v[hi]);
        if (m == 4) std::swap(v[lo + 1], v[hi - 1]);
        return;
    }
    if (m >= kEqualOrders) {
        sortEqualSlow(v, lo, hi);
        return;
    }
    std::uint16_t was[kEqualOrders];
    std::memcpy(was, v + lo, m * sizeof was[0]);
    const std::uint8_t* order = kEqualOrder.data() + std::size_t{m} * (m - 1) / 2;
    for (unsigned k = 0; k < m; ++k) v[lo + k] = was[order[k]];
}

// The sort's scans, eight entries at a time where the processor has SSE2
// (packed entries stay below 2^15, so signed compares order them). Each
// returns exactly where the entry-by-entry scan stops; they may read up to
// seven entries beyond either end of the range, which the sort's buffer
// has as padding (kSortPad).
constexpr int kSortPad = 8;

#if defined(__SSE2__)
inline __m128i load8(const std::uint16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline __m128i splat(std::uint16_t x) { return _mm_set1_epi16(static_cast<short>(x)); }
#endif

// The first l from l on with v[l] < high (there is one by hi).
inline int scanBelow(const std::uint16_t* v, int l, std::uint16_t high) {
#if defined(__SSE2__)
    const __m128i h = splat(high);
    for (;; l += 8) {
        const unsigned m =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi16(h, load8(v + l))));
        if (m) return l + __builtin_ctz(m) / 2;
    }
#else
    while (v[l] >= high) ++l;
    return l;
#endif
}

// The last r from r down with v[r] >= low (there is one by lo).
inline int scanAtLeast(const std::uint16_t* v, int r, std::uint16_t low) {
#if defined(__SSE2__)
    const __m128i w = splat(low);
    for (;; r -= 8) {
        const unsigned below =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi16(w, load8(v + r - 7))));
        const unsigned m = ~below & 0xFFFFu;
        if (m) return r - 7 + (31 - __builtin_clz(m)) / 2;
    }
#else
    while (v[r] < low) --r;
    return r;
#endif
}

// The first i in [lo, hi) whose width is not the pivot's, or hi.
inline int scanSameWidth(const std::uint16_t* v, int lo, int hi, std::uint16_t pivotLow) {
#if defined(__SSE2__)
    const __m128i widthBits = splat(static_cast<std::uint16_t>(~kEntrySymbolMask));
    const __m128i p = splat(pivotLow);
    for (int i = lo; i < hi; i += 8) {
        const __m128i same = _mm_cmpeq_epi16(_mm_and_si128(load8(v + i), widthBits), p);
        const unsigned m = ~static_cast<unsigned>(_mm_movemask_epi8(same)) & 0xFFFFu;
        if (m) return std::min(hi, i + static_cast<int>(__builtin_ctz(m)) / 2);
    }
    return hi;
#else
    int i = lo;
    while (i < hi && static_cast<std::uint16_t>(v[i] - pivotLow) < widthBound(1)) ++i;
    return i;
#endif
}

// Sorts v[lo..hi] into non-increasing order of width. This is the
// compressor's quicksort (rightmost width as pivot, two-element ranges
// handled apart); its tie order decides which code each symbol gets, so it
// must give exactly what that sort gives. Depth is bounded by the range
// length. A range of one width takes the short way above, a range of
// unused symbols no way at all.
void sortDescending(std::uint16_t* v, int lo, int hi) {
    const std::uint16_t pivotLow = static_cast<std::uint16_t>(v[hi] & ~kEntrySymbolMask);
    const std::uint16_t pivotHigh = static_cast<std::uint16_t>(pivotLow + widthBound(1));
    if (scanSameWidth(v, lo, hi, pivotLow) == hi) {
        // Unused symbols get no code, so their order is of no account,
        // except for the first entry of an all-unused table.
        if (pivotLow != 0 || lo == 0) sortEqual(v, lo, hi);
        return;
    }
    int l = lo;
    int r = hi;
    for (;;) {
        l = scanBelow(v, l, pivotHigh);
        r = scanAtLeast(v, r, pivotLow);
        if (l <= r) {
            std::swap(v[l], v[r]);
            ++l;
            --r;
        }
        if (l >= r) break;
    }
    if (r - lo >= 2) {
        sortDescending(v, lo, r);
    } else if (r - lo == 1 && entryWidth(v[lo]) < entryWidth(v[r])) {
        std::swap(v[lo], v[r]);
    }
    if (hi - l >= 2) {
        // With the narrowest width, 0, as pivot everything right of r is an
        // unused symbol; only at l == r the entry there (put there by the
        // sort of the left part) may be another one.
        const bool allUnused = pivotLow == 0 && (l > r || v[l] < widthBound(1));
        if (!allUnused) sortDescending(v, l, hi);
    } else if (hi - l == 1 && entryWidth(v[l]) < entryWidth(v[hi])) {
        std::swap(v[l], v[hi]);
    }
}

}  // namespace

unsigned orderCodes(std::uint8_t* widths, unsigned n, unsigned maxWidth, std::uint16_t* v,
                    unsigned& widest) {
    if (n == 0 || n > kMaxSymbols) return 0;
    // The scans read a little beyond the range: padding on both sides.
    std::uint16_t padded[kSortPad + kMaxSymbols + kSortPad];
    std::uint16_t* const sorted = padded + kSortPad;
    std::memset(padded, 0, kSortPad * sizeof padded[0]);
    // The entries, the widest width and the count of used symbols (the sort
    // puts them first) in one pass; an entry made of a width too wide for
    // it is never sorted.
    unsigned i = 0;
    unsigned w = 0;
    unsigned used = 0;
#if defined(__SSE2__)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i eight = _mm_set1_epi16(8);
        __m128i index = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
        __m128i most = zero;
        __m128i unused = zero;  // per byte lane, at most kMaxSymbols / 16 of them
        for (; i + 16 <= n; i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(widths + i));
            most = _mm_max_epu8(most, x);
            unused = _mm_sub_epi8(unused, _mm_cmpeq_epi8(x, zero));
            const __m128i low = _mm_slli_epi16(_mm_unpacklo_epi8(x, zero), kEntryWidthShift);
            const __m128i high = _mm_slli_epi16(_mm_unpackhi_epi8(x, zero), kEntryWidthShift);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sorted + i), _mm_or_si128(low, index));
            index = _mm_add_epi16(index, eight);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sorted + i + 8), _mm_or_si128(high, index));
            index = _mm_add_epi16(index, eight);
        }
        most = _mm_max_epu8(most, _mm_srli_si128(most, 8));
        most = _mm_max_epu8(most, _mm_srli_si128(most, 4));
        most = _mm_max_epu8(most, _mm_srli_si128(most, 2));
        most = _mm_max_epu8(most, _mm_srli_si128(most, 1));
        w = static_cast<unsigned>(_mm_cvtsi128_si32(most)) & 0xFFu;
        const __m128i sums = _mm_sad_epu8(unused, zero);
        const auto zeros = static_cast<unsigned>(_mm_cvtsi128_si32(sums) +
                                                 _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
        used = i - zeros;
    }
#endif
    for (; i < n; ++i) {
        sorted[i] = makeEntry(i, widths[i]);
        w = std::max(w, unsigned{widths[i]});
        used += widths[i] != 0;
    }
    widest = w;
    if (widest > maxWidth) return 0;  // no order makes such a code valid
    std::memset(sorted + n, 0, kSortPad * sizeof padded[0]);
    if (n > 1) sortDescending(sorted, 0, static_cast<int>(n) - 1);
    std::memcpy(v, sorted, n * sizeof v[0]);

    if (used < 2) {
        widths[entrySymbol(v[0])] = 1;
        if (used == 0) used = 1;
    }
    return used;
}

bool buildHuffmanTable(std::uint8_t* widths, unsigned n, unsigned maxWidth, std::uint16_t* table) {
    std::uint16_t v[kMaxSymbols];
    unsigned widest = 0;
    const unsigned used = orderCodes(widths, n, maxWidth, v, widest);
    if (used == 0) return false;
    return fillTable(v, used, widths, maxWidth, kInvalidEntry, makeEntry, table);
}

CodecStatus readCodeWidths(BitReader& bits, unsigned maxSymbols, std::uint8_t* widths,
                           unsigned& sent) {
    unsigned count = bits.read(kTableCountBits) + 1;
    if (count > maxSymbols) count = maxSymbols;
    const unsigned lower = bits.read(kTableBoundBits);
    const unsigned upper = bits.read(kTableBoundBits);

    std::uint8_t widthWidths[1u << kTableBoundBits];
    for (unsigned i = 0; i <= upper; ++i)
        widthWidths[i] = static_cast<std::uint8_t>(bits.read(kWidthWidthBits));
    HuffmanTable<kWidthCodeWidth> widthTable;
    if (!buildHuffmanTable(widthWidths, upper + 1, kWidthCodeWidth, widthTable.entries.data()))
        return bits.failure(CodecStatus::Corrupt);

    // Each value sent is the difference modulo upper to the previous raw
    // value, a run code repeats the previous one; raw 0 is an unused
    // symbol, raw r the width r + lower. The running sum is kept as the
    // values come (both terms are below upper, so it wraps at most once),
    // and a run becomes one fill. The widths are byte stores, which may
    // alias the reader: its registers stay in a local for the loop. A width
    // code and a run length fit in what one refill guarantees.
    const auto widthOf = [lower](unsigned raw) {
        return static_cast<std::uint8_t>(raw ? raw + lower : 0);
    };
    unsigned len = 0;
    unsigned prev = 0;
    static_assert(kWidthCodeWidth + kRunLengthBits <= BitReader::kRefillBits);
    BitRegs r = bits.regs();
    while (len < count) {
        if (r.count < kWidthCodeWidth + kRunLengthBits) bits.refill(r);
        const unsigned c = widthTable.decode(r);
        if (c < upper) {
            unsigned sum = c + prev;
            if (sum >= upper) sum -= upper;
            prev = sum;
            widths[len++] = widthOf(sum);
        } else if (c == upper) {
            const unsigned run = std::min(r.peek(kRunLengthBits) + kRunMin, count - len);
            r.skip(kRunLengthBits);
            std::memset(widths + len, widthOf(prev), run);
            len += run;
        } else {
            bits.setRegs(r);
            return bits.failure(CodecStatus::Corrupt);
        }
    }
    bits.setRegs(r);
    sent = count;
    return CodecStatus::Ok;
}

CodecStatus readHuffmanTable(BitReader& bits, unsigned maxWidth, unsigned maxSymbols,
                             std::uint16_t* table) {
    std::uint8_t widths[kMaxSymbols];
    unsigned count = 0;
    const CodecStatus st = readCodeWidths(bits, maxSymbols, widths, count);
    if (st != CodecStatus::Ok) return st;
    if (!buildHuffmanTable(widths, count, maxWidth, table))
        return bits.failure(CodecStatus::Corrupt);
    if (bits.overrun()) return bits.failure(CodecStatus::Truncated);
    return CodecStatus::Ok;
}

}  // namespace unace
