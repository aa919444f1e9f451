// delta.h - mode 1 of type 2: a block of N LZ77 bytes holds D planes of
// running differences; undoing it sums the bytes and interleaves the planes.
#pragma once

#include "codec.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace unace {

class Delta {
public:
    static constexpr std::size_t kMaxBlock = (std::size_t{1} << 17) - 1;

    // The running sum starts at zero for each entry.
    void startEntry() { acc_ = 0; }

    // Turns the n raw bytes of one block (n <= kMaxBlock) into output: the
    // running sum modulo 256, then plane j (n / dist bytes) supplies bytes
    // j, j + dist, j + 2 dist ... Returns nullptr when dist is 0 or does not
    // divide n.
    const std::uint8_t* undo(const std::uint8_t* raw, std::size_t n, unsigned dist);

    // Scratch space for the raw bytes of a block, kMaxBlock bytes.
    std::uint8_t* rawBuffer();

private:
    std::uint8_t acc_ = 0;
    std::vector<std::uint8_t> raw_;
    std::vector<std::uint8_t> out_;
};

}  // namespace unace
