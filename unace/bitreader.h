// bitreader.h - the bit reader shared by the LZ77, SOUND, PIC and comment
// decoders.
#pragma once

#include "codec.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace unace {

// Invariants of BitReader:
//
// * Bit order: the packed bytes are grouped into little-endian 32-bit words;
//   each word is read from its bit 31 down to bit 0, then the next word
//   follows. A field of n bits has its first-read bit as its most
//   significant bit.
// * acc_ holds the next count_ bits left-aligned (bit 63 is the next bit),
//   every bit below them is zero. refill() adds exactly one whole word when
//   count_ <= 32, so after it at least 33 bits can be peeked and consumed
//   without another refill. peek(n) never consumes; skip(n) requires
//   n <= count_.
// * Input arrives through the ByteSource into a buffer with slack; the fast
//   path loads a word whenever four bytes are buffered. A stream whose
//   length is not a multiple of 4 is padded with zero bytes to a whole word.
// * Past the end the reader supplies zero words and counts them (pad_).
//   Peeking into them is normal (Huffman lookups look ahead). pastEnd() says
//   exactly whether bits beyond the data have been consumed; overrun() turns
//   true once the consumption runs more than a word past the end, which the
//   decoders check wherever a loop could otherwise go on without output.
// * A failing source ends the input like an end of data; status() keeps its
//   code so the decoder reports it instead of Truncated.
class BitReader {
public:
    // buf holds at least cap + kSlack bytes; cap is a multiple of 4.
    static constexpr std::size_t kSlack = 8;

    BitReader(ByteSource& src, std::uint8_t* buf, std::size_t cap)
        : src_(&src), buf_(buf), cap_(cap), pos_(buf), end_(buf) {}

    void refill() {
        if (count_ <= 32) {
            if (end_ - pos_ >= 4) {
                std::uint32_t w;
                std::memcpy(&w, pos_, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
                w = __builtin_bswap32(w);
#endif
                pos_ += 4;
                acc_ |= static_cast<std::uint64_t>(w) << (32 - count_);
                count_ += 32;
            } else {
                refillSlow();
            }
        }
    }

    // n in 1..32; the caller has refilled so that n <= count_.
    std::uint32_t peek(unsigned n) const { return static_cast<std::uint32_t>(acc_ >> (64 - n)); }
    void skip(unsigned n) {
        acc_ <<= n;
        count_ -= static_cast<int>(n);
    }
    // n in 0..32.
    std::uint32_t read(unsigned n) {
        if (n == 0) return 0;
        refill();
        const std::uint32_t v = peek(n);
        skip(n);
        return v;
    }
    unsigned bit() { return read(1); }

    bool pastEnd() const { return pad_ * 32 > static_cast<std::uint64_t>(count_); }
    bool overrun() const { return pad_ >= 3; }
    // Ok, or the source's failure.
    CodecStatus status() const { return status_; }
    // Error to report for a stream that went wrong: the source's failure,
    // Truncated when the data ended early, else what the caller found.
    CodecStatus failure(CodecStatus found) const {
        if (status_ != CodecStatus::Ok) return status_;
        if (pastEnd() || overrun()) return CodecStatus::Truncated;
        return found;
    }

private:
    void refillSlow() {
        const std::size_t left = static_cast<std::size_t>(end_ - pos_);
        if (!done_) {
            std::memmove(buf_, pos_, left);
            pos_ = buf_;
            end_ = buf_ + left;
            while (!done_ && end_ - pos_ < 4) {
                std::size_t got = 0;
                const std::size_t room = cap_ - static_cast<std::size_t>(end_ - buf_);
                const CodecStatus st = src_->read(end_, room, got);
                if (st != CodecStatus::Ok) {
                    status_ = st;
                    done_ = true;
                } else if (got == 0) {
                    done_ = true;
                } else {
                    end_ += got > room ? room : got;
                }
            }
            if (done_) {
                // Zero bytes complete the final word.
                while ((end_ - pos_) % 4 != 0) *end_++ = 0;
            }
        }
        std::uint32_t w = 0;
        if (end_ - pos_ >= 4) {
            std::memcpy(&w, pos_, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            w = __builtin_bswap32(w);
#endif
            pos_ += 4;
        } else {
            ++pad_;
        }
        acc_ |= static_cast<std::uint64_t>(w) << (32 - count_);
        count_ += 32;
    }

    ByteSource* src_;
    std::uint8_t* buf_;
    std::size_t cap_;
    std::uint8_t* pos_;
    std::uint8_t* end_;
    std::uint64_t acc_ = 0;
    int count_ = 0;
    std::uint64_t pad_ = 0;
    bool done_ = false;
    CodecStatus status_ = CodecStatus::Ok;
};

// A ByteSource over bytes in memory.
class MemorySource final : public ByteSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t n) : p_(data), n_(n) {}
    CodecStatus read(std::uint8_t* dst, std::size_t want, std::size_t& got) override {
        got = want < n_ ? want : n_;
        if (got) std::memcpy(dst, p_, got);
        p_ += got;
        n_ -= got;
        return CodecStatus::Ok;
    }

private:
    const std::uint8_t* p_;
    std::size_t n_;
};

}  // namespace unace
