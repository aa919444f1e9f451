// comment.cpp - the comment coder: a reader's model run forwards.
#include "acewriter/comment.h"

#include "acewriter/acewriter.h"
#include "acewriter/bit_writer.h"
#include "acewriter/huffman.h"
#include "alphabet.h"

#include <algorithm>
#include <array>

namespace acewriter {
namespace {

constexpr unsigned kMaxWidth = unace::kLz77CodeWidth;
constexpr std::size_t kSymbols = unace::kCommentSymbols;
constexpr std::size_t kMinCopy = unace::kCommentMinCopy;
// Bounds the highest symbol, kLiteralSymbols + 30 - kMinCopy, which must stay below kSymbols
// because freq is indexed with it.
constexpr std::size_t kMaxCopy = 30;

}  // namespace

std::vector<std::uint8_t> encodeComment(std::string_view text) {
    if (text.size() > kMaxCommentLength) throw Error("comment longer than 32767 bytes");
    const auto* b = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t n = text.size();

    // Walk the text exactly as the reader will, choosing a copy wherever the
    // predicted position continues with at least two equal bytes.
    std::vector<std::uint16_t> syms;
    // Indexed by the sum of the two preceding bytes, 0 to 510. A sum not seen yet predicts
    // position 0.
    std::array<std::size_t, 511> last{};
    std::size_t src = 0;
    for (std::size_t pos = 0; pos < n;) {
        if (pos >= 2) {
            const std::size_t h = std::size_t{b[pos - 1]} + b[pos - 2];
            src = last[h];
            // Stored after the old value is read, otherwise src would equal pos and no copy could
            // start. Positions inside a copy are not recorded.
            last[h] = pos;
        }
        std::size_t len = 0;
        if (src < pos) {
            // The source may run into the bytes being copied: in "aaaaa", position 1 matches from
            // position 0 with length 4.
            const std::size_t maxLen = std::min(kMaxCopy, n - pos);
            while (len < maxLen && b[src + len] == b[pos + len]) ++len;
        }
        if (len >= kMinCopy) {
            // Only the length is coded, since the reader derives src from the same table.
            syms.push_back(static_cast<std::uint16_t>(unace::kLiteralSymbols + len - kMinCopy));
            pos += len;
        } else {
            syms.push_back(b[pos]);
            ++pos;
        }
    }
    std::vector<std::uint32_t> freq(kSymbols, 0);
    for (auto s : syms) ++freq[s];
    BitWriter bits;
    bits.put(static_cast<std::uint32_t>(n), unace::kCommentSizeBits);
    // The table precedes the symbols, so they are all collected and counted first. An empty
    // comment gives size 0 and a table with no used symbols.
    const CodeBook codes = writeTableFor(bits, freq, kMaxWidth);
    for (auto s : syms) codes.put(bits, s);
    return bits.finish();
}

}  // namespace acewriter
