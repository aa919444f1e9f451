/*
 * Checks Huffman decoding tables built from per-symbol code widths, and the reading of such widths
 * from a bit stream. A table has one entry for each value of the next maxWidth bits, and the entry
 * gives the symbol and how many bits to consume. Random widths go both to the library and to a
 * plain reference build, and the two tables must match entry for entry, which also pins the order
 * of symbols with equal widths. The other tests compare hand-worked codes, tables with fewer than
 * two used symbols, rejected widths and a hand-written transmission.
 */
#include "huffman.h"

#include "stream_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr unsigned kMax = 7;

// The index into widths is the symbol. Width 0 marks an unused symbol, which has no entry in
// codes.
struct OrderCase {
    std::vector<std::uint8_t> widths;
    std::map<unsigned, std::string> codes;  // symbol -> code bits
};

// The decoder's view of a table: which symbol a bit string gives.
unsigned symbolFor(const std::vector<std::uint16_t>& table, const std::string& code,
                   unsigned& consumed) {
    unsigned index = 0;
    for (const char c : code) index = index * 2 + (c == '1');
    // Left-aligns the code, since a code shorter than kMax owns a run of entries and this is the
    // first of them: "101" is 5, and 5 << 4 gives index 80. The code must not be longer than kMax
    // bits.
    index <<= kMax - code.size();
    consumed = unace::entryWidth(table[index]);
    return unace::entrySymbol(table[index]);
}

// The compressor's sort and table fill, written out plainly over two arrays
// as the format describes them; the library's faster build must give the
// same table for any code.
void referenceSort(std::vector<unsigned>& key, std::vector<unsigned>& sym, int lo, int hi) {
    // Sorts by descending width and is not stable: both scans stop on keys equal to the pivot, so
    // equal keys are swapped too. Four equal widths turn symbols 0 1 2 3 into 3 2 1 0. Changing
    // the pivot or a comparison can change the order of ties, and so the codes.
    const unsigned pivot = key[hi];
    int l = lo, r = hi;
    for (;;) {
        while (key[l] > pivot) ++l;
        while (key[r] < pivot) --r;
        if (l <= r) {
            std::swap(key[l], key[r]);
            std::swap(sym[l], sym[r]);
            ++l;
            --r;
        }
        if (l >= r) break;
    }
    auto exchange = [&](int a, int b) {
        std::swap(key[a], key[b]);
        std::swap(sym[a], sym[b]);
    };
    // If the scans met on one element, l equals r and both parts contain it, so the order of these
    // two steps can affect ties.
    if (r - lo >= 2) referenceSort(key, sym, lo, r);
    else if (r - lo == 1 && key[lo] < key[r]) exchange(lo, r);
    if (hi - l >= 2) referenceSort(key, sym, l, hi);
    else if (hi - l == 1 && key[l] < key[hi]) exchange(l, hi);
}

std::vector<std::uint16_t> referenceTable(std::vector<std::uint8_t> widths, unsigned maxWidth) {
    const int n = static_cast<int>(widths.size());
    std::vector<unsigned> key(widths.begin(), widths.end()), sym(widths.size());
    for (int i = 0; i < n; ++i) sym[i] = static_cast<unsigned>(i);
    if (n > 1) referenceSort(key, sym, 0, n - 1);
    int used = 0;
    while (used < n && key[used] != 0) ++used;
    // With fewer than two used symbols the entry says one bit, but the span below still comes from
    // the sorted key. A lone width 3 fills 1 << (7 - 3) = 16 entries, while an unused symbol's key
    // 0 fills the whole table.
    if (used < 2) {
        widths[sym[0]] = 1;
        if (used == 0) used = 1;
    }
    std::vector<std::uint16_t> table;
    // Going backwards gives the shortest codes the lowest indexes and reverses the sorted order of
    // ties, so four equal widths end up as symbols 0 1 2 3.
    for (int j = used - 1; j >= 0; --j)
        table.insert(table.end(), std::size_t{1} << (maxWidth - key[j]),
                     unace::makeEntry(sym[j], widths[sym[j]]));
    // An incomplete code leaves the top of the table uncovered, and those entries must be invalid.
    table.resize(std::size_t{1} << maxWidth, unace::kInvalidEntry);
    return table;
}

// A random complete or incomplete code: leaves of a tree grown by splitting
// random leaves (which gives long runs of equal widths, as real tables
// have), spread over the alphabet between unused symbols.
std::vector<std::uint8_t> randomCode(std::mt19937& rng, unsigned maxWidth) {
    const unsigned n = std::uniform_int_distribution<unsigned>(1, 290)(rng);
    const unsigned leaves = std::uniform_int_distribution<unsigned>(0, n)(rng);
    std::vector<std::uint8_t> code;
    if (leaves > 0) code.push_back(0);
    while (code.size() < leaves) {
        auto& leaf = code[std::uniform_int_distribution<std::size_t>(0, code.size() - 1)(rng)];
        if (leaf >= maxWidth) {
            // Once all leaves are at maxWidth no split is possible, and without this exit the loop
            // would never end. At limit 7 that happens with 128 leaves, fewer than may be asked
            // for.
            if (std::all_of(code.begin(), code.end(),
                            [&](std::uint8_t w) { return w >= maxWidth; }))
                break;
            continue;
        }
        // A split replaces one leaf by two that are one bit longer, so the code space stays
        // exactly filled.
        ++leaf;
        code.push_back(leaf);
    }
    if (code.size() == 1) code[0] = std::uniform_int_distribution<std::uint8_t>(1, 3)(rng);
    if (std::uniform_int_distribution<int>(0, 3)(rng) == 0 && code.size() > 2)
        code.pop_back();  // incomplete
    // The count of leaves never exceeds n, so this only appends unused symbols.
    code.resize(n, 0);
    std::shuffle(code.begin(), code.end(), rng);
    return code;
}

TEST(HuffmanOrder, FastBuildGivesTheCompressorsTableForRandomCodes) {
    std::mt19937 rng(20261222);
    for (int round = 0; round < 20000; ++round) {
        const unsigned maxWidth = round % 4 == 0 ? 7 : 11;
        const auto widths = randomCode(rng, maxWidth);
        // The build takes a mutable pointer, so it works on a copy and the reference gets the
        // original widths.
        auto built = widths;
        std::vector<std::uint16_t> table(std::size_t{1} << maxWidth);
        ASSERT_TRUE(unace::buildHuffmanTable(built.data(), static_cast<unsigned>(built.size()),
                                             maxWidth, table.data()));
        ASSERT_EQ(table, referenceTable(widths, maxWidth))
            << "round " << round << ", " << widths.size() << " symbols";
    }
}

TEST(HuffmanOrder, EqualWidthsTakeTheCompressorsOrder) {
    const OrderCase cases[] = {
        {{3, 3, 2, 0, 2, 3, 3},
         {{4, "00"}, {2, "01"}, {1, "100"}, {0, "101"}, {5, "110"}, {6, "111"}}},
        {{2, 2, 2, 2}, {{0, "00"}, {1, "01"}, {2, "10"}, {3, "11"}}},
        {{2, 1, 0, 3, 3}, {{1, "0"}, {0, "10"}, {3, "110"}, {4, "111"}}},
        {{1, 0, 0, 1}, {{0, "0"}, {3, "1"}}},
    };
    for (const auto& c : cases) {
        auto widths = c.widths;
        std::vector<std::uint16_t> table(1u << kMax);
        ASSERT_TRUE(unace::buildHuffmanTable(widths.data(), static_cast<unsigned>(widths.size()),
                                             kMax, table.data()));
        for (const auto& [sym, code] : c.codes) {
            unsigned consumed = 0;
            EXPECT_EQ(symbolFor(table, code, consumed), sym) << code;
            EXPECT_EQ(consumed, code.size()) << code;
        }
    }
}

TEST(HuffmanOrder, DegenerateCodesConsumeOneBit) {
    struct Case {
        std::vector<std::uint8_t> widths;
        unsigned symbol;
        std::size_t validEntries;
    };
    const Case cases[] = {
        {{0, 0, 0}, 2, 128},  // nothing used: every code gives the first sorted symbol
        {{0, 3, 0}, 1, 16},   // one symbol: codes starting with three zeros
    };
    for (const auto& c : cases) {
        auto widths = c.widths;
        std::vector<std::uint16_t> table(1u << kMax);
        ASSERT_TRUE(unace::buildHuffmanTable(widths.data(), static_cast<unsigned>(widths.size()),
                                             kMax, table.data()));
        // In the second case, entries 16 to 127 belong to no code and must be invalid.
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (i < c.validEntries) {
                EXPECT_EQ(unace::entrySymbol(table[i]), c.symbol);
                EXPECT_EQ(unace::entryWidth(table[i]), 1u);
            } else {
                EXPECT_EQ(unace::entrySymbol(table[i]), unace::kInvalidSymbol);
            }
        }
    }
}

TEST(HuffmanOrder, RejectsOverfullCodesAndWidthsAboveTheLimit) {
    // The first two need more than the 128 entries: three one-bit codes take 3 * 64 = 192, five
    // two-bit codes 5 * 32 = 160.
    const std::vector<std::vector<std::uint8_t>> bad = {
        {1, 1, 1},
        {2, 2, 2, 2, 2},
        {8, 1},
        // too wide among the first sixteen widths, and after them
        {0, 0, 0, 8, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200}};
    for (auto widths : bad) {
        std::vector<std::uint16_t> table(1u << kMax);
        EXPECT_FALSE(unace::buildHuffmanTable(widths.data(), static_cast<unsigned>(widths.size()),
                                              kMax, table.data()));
    }
}

TEST(HuffmanTransmission, DifferencesModuloUpperAndZeroRunsCutAtTheEnd) {
    // count 6, lower 2, upper 3; the width alphabet 0..3 all two bits wide
    // (codes 00 01 10 11); differences 1 0 1 2, then a run of four zeros of
    // which only two fit.
    codectest::BitWriter w;
    // The count is sent less one, so 5 means six widths.
    w.put(5, 9);
    w.put(2, 4);
    w.put(3, 4);
    for (int i = 0; i < 4; ++i) w.put(2, 3);
    // The four codes have equal widths and so follow symbol order, which lets each difference be
    // written as its own value.
    for (unsigned d : {1u, 0u, 1u, 2u}) w.put(d, 2);
    // Symbol 3, equal to upper, starts a zero run, and the next four bits hold its length less
    // four.
    w.put(3, 2);
    w.put(0, 4);
    const auto data = w.bytes();
    unace::MemorySource src(data.data(), data.size());
    std::uint8_t buf[64 + unace::BitReader::kSlack];
    unace::BitReader bits(src, buf, 64);
    std::vector<std::uint16_t> table(1u << 11);
    ASSERT_EQ(unace::readHuffmanTable(bits, 11, 285, table.data()), unace::CodecStatus::Ok);
    // Running sums 1 1 2 1 1 1, plus lower: widths 3 3 4 3 3 3.
    const unsigned expected[] = {3, 3, 4, 3, 3, 3};
    for (unsigned sym = 0; sym < 6; ++sym) {
        // A symbol missing from the table leaves width at 0, which fails the comparison.
        unsigned width = 0;
        for (const auto e : table)
            if (unace::entrySymbol(e) == sym) width = unace::entryWidth(e);
        EXPECT_EQ(width, expected[sym]) << sym;
    }
}

}  // namespace
