// The code builder: widths within their limit and codes in the order the
// reader hands them out (equal widths are not in symbol order).
#include "acewriter/huffman.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using acewriter::assignCodes;
using acewriter::codeWidths;

// Writes the lowest width bits of code, highest bit first, so bitsOf(5, 3) gives "101". A width of
// 0 gives "", which is how the tables mark a symbol without a code. The decrement inside the
// condition lets the unsigned counter reach 0 without wrapping in the body.
std::string bitsOf(unsigned code, unsigned width) {
    std::string s;
    for (unsigned i = width; i-- > 0;) s += (code >> i) & 1 ? '1' : '0';
    return s;
}

struct OrderCase {
    std::vector<std::uint8_t> widths;
    std::vector<std::string> codes;  // per symbol, "" = none
};

// Shorter widths take the lower codes, but ties do not follow symbol order. In the first row
// symbol 4 gets 00 ahead of symbol 2 with 01, and the three-bit codes go to symbols 1, 0, 5 and 6
// in turn. Sorting by symbol would therefore give the wrong expected strings.
TEST(Huffman, CodesInTheReadersOrder) {
    const OrderCase cases[] = {
        {{3, 3, 2, 0, 2, 3, 3}, {"101", "100", "01", "", "00", "110", "111"}},
        {{2, 2, 2, 2}, {"00", "01", "10", "11"}},
        {{2, 1, 0, 3, 3}, {"10", "0", "", "110", "111"}},
        {{1, 0, 0, 1}, {"0", "", "", "1"}},
        {{0, 0, 1}, {"", "", "0"}},  // a lone symbol: one bit, code 0
        {{0, 0, 0}, {"", "", ""}},
    };
    for (const auto& c : cases) {
        const auto book = assignCodes(c.widths, 11);
        for (std::size_t s = 0; s < c.widths.size(); ++s)
            EXPECT_EQ(bitsOf(book.code[s], book.width[s]), c.codes[s]) << "symbol " << s;
    }
}

TEST(Huffman, WidthsStayWithinTheLimit) {
    // Fibonacci weights make the deepest possible Huffman tree.
    std::vector<std::uint32_t> fib(40);
    fib[0] = fib[1] = 1;
    for (std::size_t i = 2; i < fib.size(); ++i) fib[i] = fib[i - 1] + fib[i - 2];
    for (unsigned limit : {7u, 10u, 11u}) {
        // Without a limit 16 such weights need a depth of 15 and 40 need 39, so each of the limits
        // really forces codes to be shortened.
        std::vector<std::uint32_t> freq(limit == 7 ? 16 : 40);
        std::copy(fib.begin(), fib.begin() + static_cast<long>(freq.size()), freq.begin());
        const auto w = codeWidths(freq, limit);
        double kraft = 0;
        for (std::size_t s = 0; s < w.size(); ++s) {
            // No weight is zero, so each symbol must have a code.
            ASSERT_GE(w[s], 1) << s;
            EXPECT_LE(w[s], limit) << s;
            kraft += 1.0 / static_cast<double>(1u << w[s]);
        }
        // A sum of exactly 1 means the code is complete: above 1 it could not be decoded, below 1
        // some bit patterns would go unused. The terms are powers of two, so the double sum is
        // exact.
        EXPECT_DOUBLE_EQ(kraft, 1.0) << "limit " << limit;
    }
}

TEST(Huffman, DegenerateFrequencies) {
    EXPECT_EQ(codeWidths({0, 0, 0}, 11), (std::vector<std::uint8_t>{0, 0, 0}));
    // A tree with one leaf has depth 0, but width 0 already means "no code", so a lone symbol must
    // get one bit.
    EXPECT_EQ(codeWidths({0, 9, 0}, 11), (std::vector<std::uint8_t>{0, 1, 0}));
    EXPECT_EQ(codeWidths({5, 0, 5}, 11), (std::vector<std::uint8_t>{1, 0, 1}));
}

TEST(Huffman, CodesArePrefixFree) {
    std::vector<std::uint32_t> freq(285);
    // Scatters the weights over 0 to 999. Only symbol 0 gets weight zero, and symbol 1 gets 919.
    for (std::size_t s = 0; s < freq.size(); ++s)
        freq[s] = static_cast<std::uint32_t>((s * 7919) % 1000);
    const auto w = codeWidths(freq, 11);
    const auto book = assignCodes(w, 11);
    std::vector<std::string> codes;
    for (std::size_t s = 0; s < w.size(); ++s)
        if (book.width[s]) codes.push_back(bitsOf(book.code[s], book.width[s]));
    for (std::size_t i = 0; i < codes.size(); ++i)
        for (std::size_t j = 0; j < codes.size(); ++j)
            if (i != j) {
                // rfind with position 0 matches at the start only, so this is a "starts with"
                // test. It also catches two equal codes.
                ASSERT_NE(codes[j].rfind(codes[i], 0), 0u) << codes[i] << " prefixes " << codes[j];
            }
}

}  // namespace
