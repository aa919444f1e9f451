// comment.cpp - archive and entry comments: LZP matches predicted from a
// hash of the two previous bytes, symbols coded with one main-style table.
#include "codec.h"

#include "bitreader.h"
#include "huffman.h"

#include <vector>

namespace unace {

std::optional<std::string> decodeComment(const std::uint8_t* data, std::size_t n) {
    MemorySource src(data, n);
    std::uint8_t buf[4096 + BitReader::kSlack];
    BitReader bits(src, buf, 4096);

    const std::size_t size = bits.read(kCommentSizeBits);
    HuffmanTable<kLz77CodeWidth> table;
    if (table.read(bits, kCommentSymbols) != CodecStatus::Ok) return std::nullopt;

    std::string out;
    out.reserve(size + 30);
    std::uint32_t last[511] = {};  // output position last seen after each byte pair
    std::size_t from = 0;
    while (out.size() < size) {
        const std::size_t len = out.size();
        if (len >= 2) {
            const unsigned h =
                static_cast<std::uint8_t>(out[len - 1]) + static_cast<std::uint8_t>(out[len - 2]);
            from = last[h];
            last[h] = static_cast<std::uint32_t>(len);
        }
        bits.refill();
        const unsigned sym = table.decode(bits);
        if (sym < kLiteralSymbols) {
            out.push_back(static_cast<char>(sym));
        } else if (sym < kCommentSymbols) {
            for (unsigned k = sym - kLiteralSymbols + kCommentMinCopy; k > 0; --k) {
                if (from >= out.size()) return std::nullopt;
                out.push_back(out[from++]);
            }
        } else {
            return std::nullopt;
        }
    }
    if (bits.pastEnd()) return std::nullopt;
    out.resize(size);
    return out;
}

}  // namespace unace
