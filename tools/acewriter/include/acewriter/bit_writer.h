// bit_writer.h - the bit order of every ACE stream, seen from the writer.
//
// Bits go out most significant first into a 32-bit word; a full word is
// stored little-endian. So the reader, which loads little-endian words and
// takes bits from bit 31 down, sees exactly the bits written here, in order.
// finish() pads the last word with zero bits: a stream is always a whole
// number of words (a multiple of 4 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace acewriter {

class BitWriter {
public:
    // Writes the low `count` bits of value, highest first (count 0..32).
    void put(std::uint32_t value, unsigned count) {
        if (count == 0) return;
        std::uint64_t v = value & (count == 32 ? 0xFFFFFFFFu : ((1u << count) - 1u));
        acc_ = (acc_ << count) | v;
        used_ += count;
        bits_ += count;
        if (used_ >= 32) {
            used_ -= 32;
            storeWord(static_cast<std::uint32_t>(acc_ >> used_));
            acc_ &= (std::uint64_t{1} << used_) - 1u;
        }
    }
    void putBit(bool b) { put(b ? 1u : 0u, 1); }

    // Number of bits written so far.
    std::uint64_t bitCount() const { return bits_; }

    // Hands over the whole words written so far (the bits of an unfinished
    // word stay), appending them to out.
    void drain(std::vector<std::uint8_t>& out) {
        out.insert(out.end(), out_.begin(), out_.end());
        out_.clear();
    }

    // Pads to a whole word and hands over the bytes not drained yet.
    std::vector<std::uint8_t> finish() {
        if (used_ > 0) put(0, 32 - used_);
        bits_ = 0;
        return std::move(out_);
    }

private:
    void storeWord(std::uint32_t w) {
        out_.push_back(static_cast<std::uint8_t>(w));
        out_.push_back(static_cast<std::uint8_t>(w >> 8));
        out_.push_back(static_cast<std::uint8_t>(w >> 16));
        out_.push_back(static_cast<std::uint8_t>(w >> 24));
    }

    std::vector<std::uint8_t> out_;
    std::uint64_t acc_ = 0;
    unsigned used_ = 0;
    std::uint64_t bits_ = 0;
};

}  // namespace acewriter
