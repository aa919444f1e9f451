// bitreader.cpp - the byte reversal of the bit reader's input.
#include "bitreader.h"

#include "cpu.h"

namespace unace {

// Plain loops of 4-byte words, which the compiler turns into byte shuffles
// of whole vectors in the x86-64-v3 build.
UNACE_CLONED void swapWordsInPlace(std::uint8_t* p, std::size_t words) {
    for (std::size_t i = 0; i < words; ++i) {
        std::uint32_t w;
        std::memcpy(&w, p + 4 * i, 4);
        w = __builtin_bswap32(w);
        std::memcpy(p + 4 * i, &w, 4);
    }
}

UNACE_CLONED void swapWordsCopy(std::uint8_t* __restrict dst, const std::uint8_t* __restrict src,
                                std::size_t words) {
    for (std::size_t i = 0; i < words; ++i) {
        std::uint32_t w;
        std::memcpy(&w, src + 4 * i, 4);
        w = __builtin_bswap32(w);
        std::memcpy(dst + 4 * i, &w, 4);
    }
}

}  // namespace unace
