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
// * acc holds the next count bits left-aligned (bit 63 is the next bit),
//   every bit below them is zero. refill() adds exactly one whole word when
//   count <= 32, so after it at least 33 bits can be peeked and consumed
//   without another refill. peek(n) never consumes; skip(n) requires
//   n <= count.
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
// The reader's working registers. A hot loop copies them into a local (see
// Lz77::run) so that stores into the window cannot alias them, and hands
// them back to the reader for the slow refill.
struct BitRegs {
    std::uint64_t acc;
    int count;
    std::uint8_t* pos;
    std::uint8_t* end;

    // n in 1..32; the caller has refilled so that n <= count.
    std::uint32_t peek(unsigned n) const { return static_cast<std::uint32_t>(acc >> (64 - n)); }
    void skip(unsigned n) {
        acc <<= n;
        count -= static_cast<int>(n);
    }
};

class BitReader {
public:
    // buf holds at least cap + kSlack bytes; cap is a multiple of 4.
    static constexpr std::size_t kSlack = 8;

    BitReader(ByteSource& src, std::uint8_t* buf, std::size_t cap)
        : src_(&src), buf_(buf), cap_(cap), r_{0, 0, buf, buf} {}

    // Refills registers taken out with regs() (count <= 32 adds a word).
    void refill(BitRegs& r) {
        if (r.count <= 32) {
            if (__builtin_expect(r.end - r.pos >= 4, 1)) {
                r.acc |= static_cast<std::uint64_t>(load(r.pos)) << (32 - r.count);
                r.pos += 4;
                r.count += 32;
            } else {
                r_ = r;
                refillSlow();
                r = r_;
            }
        }
    }
    BitRegs regs() const { return r_; }
    void setRegs(const BitRegs& r) { r_ = r; }

    void refill() { refill(r_); }
    std::uint32_t peek(unsigned n) const { return r_.peek(n); }
    void skip(unsigned n) { r_.skip(n); }
    // n in 0..32.
    std::uint32_t read(unsigned n) {
        if (n == 0) return 0;
        refill();
        const std::uint32_t v = peek(n);
        skip(n);
        return v;
    }
    unsigned bit() { return read(1); }

    bool pastEnd() const { return pad_ * 32 > static_cast<std::uint64_t>(r_.count); }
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
    static std::uint32_t load(const std::uint8_t* p) {
        std::uint32_t w;
        std::memcpy(&w, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        w = __builtin_bswap32(w);
#endif
        return w;
    }

    void refillSlow() {
        const std::size_t left = static_cast<std::size_t>(r_.end - r_.pos);
        if (!done_) {
            std::memmove(buf_, r_.pos, left);
            r_.pos = buf_;
            r_.end = buf_ + left;
            while (!done_ && r_.end - r_.pos < 4) {
                std::size_t got = 0;
                const std::size_t room = cap_ - static_cast<std::size_t>(r_.end - buf_);
                const CodecStatus st = src_->read(r_.end, room, got);
                if (st != CodecStatus::Ok) {
                    status_ = st;
                    done_ = true;
                } else if (got == 0) {
                    done_ = true;
                } else {
                    r_.end += got > room ? room : got;
                }
            }
            if (done_) {
                // Zero bytes complete the final word.
                while ((r_.end - r_.pos) % 4 != 0) *r_.end++ = 0;
            }
        }
        std::uint32_t w = 0;
        if (r_.end - r_.pos >= 4) {
            w = load(r_.pos);
            r_.pos += 4;
        } else {
            ++pad_;
        }
        r_.acc |= static_cast<std::uint64_t>(w) << (32 - r_.count);
        r_.count += 32;
    }

    ByteSource* src_;
    std::uint8_t* buf_;
    std::size_t cap_;
    BitRegs r_;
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
