// bitreader.h - the bit reader shared by the LZ77, SOUND, PIC and comment
// decoders.
#pragma once

#include "codec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace unace {

// Invariants of BitReader:
//
// * Bit order: the packed bytes are grouped into little-endian 32-bit words;
//   each word is read from its bit 31 down to bit 0, then the next word
//   follows. A field of n bits has its first-read bit as its most
//   significant bit. The reader reverses the bytes of every word once, as
//   it arrives in the buffer, so the buffer is one MSB-first byte stream and
//   a refill is a single big-endian 8-byte load.
// * acc holds the next bits left-aligned (bit 63 is the next bit); count of
//   them are valid, and the bits below those are the stream's following
//   bits or zero, so a refill may OR the same bits in again. A refill tops
//   acc up to at least kRefillBits (56) bits without a branch:
//   acc |= load(pos) >> count, pos advances by the whole bytes that went
//   in, count |= 56. It reads 8 bytes at pos, which the fast path allows
//   while pos + 8 <= fastEnd(). peek(n) never consumes; skip(n) requires
//   n <= count.
// * Input arrives through the ByteSource into a buffer with slack (borrowed
//   bytes are reversed as they are copied in, read bytes in place). A stream
//   whose length is not a multiple of 4 is padded with zero bytes to a
//   whole word; the data is followed by kZeroPad zero bytes.
// * Past the end the reader supplies zero bits: when a refill would read
//   beyond the zero padding, pos moves back to the end of the data and the
//   skipped bytes are counted (pad_). Peeking into them is normal (Huffman
//   lookups look ahead). pastEnd() says exactly whether bits beyond the
//   data have been consumed; overrun() turns true once the consumption runs
//   more than a word past the end, which the decoders check wherever a loop
//   could otherwise go on without output.
// * A failing source ends the input like an end of data; status() keeps its
//   code so the decoder reports it instead of Truncated.
// The reader's working registers. A hot loop copies them into a local (see
// Lz77::run) so that stores into the window cannot alias them, and hands
// them back to the reader for the slow refill.
// Reverses the bytes of each of `words` 4-byte words: in place, or from
// src to dst (which do not overlap). Built to run 32 bytes a step where the
// processor can.
void swapWordsInPlace(std::uint8_t* p, std::size_t words);
void swapWordsCopy(std::uint8_t* dst, const std::uint8_t* src, std::size_t words);

struct BitRegs {
    std::uint64_t acc;
    unsigned count;
    const std::uint8_t* pos;

    // n in 1..32; the caller has refilled so that n <= count.
    std::uint32_t peek(unsigned n) const { return static_cast<std::uint32_t>(acc >> (64 - n)); }
    // n in 0..32: the next n bits, 0 for n = 0.
    std::uint32_t peekUpTo(unsigned n) const {
        return static_cast<std::uint32_t>((acc >> (63 - n)) >> 1);
    }
    void skip(unsigned n) {
        acc <<= n;
        count -= n;
    }
    // Needs 8 readable bytes at pos.
    void refillFast() {
        std::uint64_t w;
        std::memcpy(&w, pos, 8);
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
        w = __builtin_bswap64(w);
#endif
        acc |= w >> count;
        pos += (63 - count) >> 3;
        count |= 56;
    }
};

class BitReader {
public:
    // buf holds at least cap + kSlack bytes.
    static constexpr std::size_t kSlack = 32;
    // Bits that can be peeked and consumed after one refill.
    static constexpr unsigned kRefillBits = 56;
    // A refill advances pos by at most this many bytes.
    static constexpr std::size_t kRefillAdvance = 7;

    BitReader(ByteSource& src, std::uint8_t* buf, std::size_t cap)
        : src_(&src),
          buf_(buf),
          limit_(buf + cap + kSlack - kZeroPad - 3),
          r_{0, 0, buf},
          swapped_(buf),
          end_(buf),
          fastEnd_(buf) {}

    // Refills registers taken out with regs().
    void refill(BitRegs& r) {
        if (__builtin_expect(fastEnd_ - r.pos >= 8, 1)) {
            r.refillFast();
        } else {
            r_ = r;
            refillSlow();
            r = r_;
        }
    }
    BitRegs regs() const { return r_; }
    void setRegs(const BitRegs& r) { r_ = r; }
    // Fast refills are safe while pos + 8 <= fastEnd().
    const std::uint8_t* fastEnd() const { return fastEnd_; }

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

    bool pastEnd() const { return done_ && consumed() > dataBits(); }
    bool overrun() const { return done_ && consumed() > dataBits() + 32; }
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
    static constexpr std::size_t kZeroPad = 16;

    std::uint64_t consumed() const {
        return (dropped_ + static_cast<std::uint64_t>(r_.pos - buf_) + pad_) * 8 - r_.count;
    }
    std::uint64_t dataBits() const {
        return (dropped_ + static_cast<std::uint64_t>(dataEnd_ - buf_)) * 8;
    }

    // Reverses the bytes of every whole word in [swapped_, end_).
    void swapWords() {
        const auto words = static_cast<std::size_t>(end_ - swapped_) / 4;
        swapWordsInPlace(swapped_, words);
        swapped_ += 4 * words;
    }

    // Appends n bytes from `from` (which may be end_ itself, read there by
    // the source) and brings every whole word into stream order.
    void append(const std::uint8_t* from, std::size_t n) {
        if (from == end_) {
            end_ += n;
            swapWords();
            return;
        }
        if (end_ != swapped_) {
            // Complete the word a previous piece began.
            const std::size_t k =
                std::min<std::size_t>(4 - static_cast<std::size_t>(end_ - swapped_), n);
            std::memcpy(end_, from, k);
            end_ += k;
            from += k;
            n -= k;
            swapWords();
        }
        if (end_ == swapped_) {
            const std::size_t words = n / 4;
            swapWordsCopy(end_, from, words);
            end_ += 4 * words;
            swapped_ = end_;
            from += 4 * words;
            n -= 4 * words;
        }
        if (n) std::memcpy(end_, from, n);
        end_ += n;
    }

    void fetch() {
        // Keep what is left at the front; word boundaries move with it.
        const std::size_t keep = static_cast<std::size_t>(end_ - r_.pos);
        const std::size_t shift = static_cast<std::size_t>(r_.pos - buf_);
        std::memmove(buf_, r_.pos, keep);
        dropped_ += shift;
        swapped_ -= shift;
        end_ -= shift;
        r_.pos = buf_;
        while (!done_ && swapped_ - r_.pos < 8) {
            std::size_t got = 0;
            const std::size_t room = static_cast<std::size_t>(limit_ - end_);
            const std::uint8_t* from = nullptr;
            const CodecStatus st = src_->borrow(from, room, got, end_);
            if (st != CodecStatus::Ok) {
                status_ = st;
                done_ = true;
            } else if (got == 0) {
                done_ = true;
            } else {
                append(from, got > room ? room : got);
            }
        }
        if (done_) {
            // Zero bytes complete the final word, more zeros follow it.
            while ((end_ - swapped_) % 4 != 0) *end_++ = 0;
            swapWords();
            dataEnd_ = swapped_;
            std::memset(dataEnd_, 0, kZeroPad);
            fastEnd_ = dataEnd_ + kZeroPad;
        } else {
            fastEnd_ = swapped_;
        }
    }

    void refillSlow() {
        while (fastEnd_ - r_.pos < 8) {
            if (done_) {
                // Only zeros from the end of the data on: read them again.
                pad_ += static_cast<std::uint64_t>(r_.pos - dataEnd_);
                r_.pos = dataEnd_;
            } else {
                fetch();
            }
        }
        r_.refillFast();
    }

    ByteSource* src_;
    std::uint8_t* buf_;
    std::uint8_t* limit_;  // where input may end, leaving room for the padding
    BitRegs r_;
    std::uint8_t* swapped_;  // [buf_, swapped_) is in stream order
    std::uint8_t* end_;      // input bytes end here
    std::uint8_t* fastEnd_;  // see fastEnd()
    std::uint8_t* dataEnd_ = nullptr;
    std::uint64_t dropped_ = 0;  // bytes moved out of the buffer's front
    std::uint64_t pad_ = 0;      // zero bytes supplied beyond the padding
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
    CodecStatus borrow(const std::uint8_t*& data, std::size_t want, std::size_t& got,
                       std::uint8_t*) override {
        data = p_;
        got = want < n_ ? want : n_;
        p_ += got;
        n_ -= got;
        return CodecStatus::Ok;
    }

private:
    const std::uint8_t* p_;
    std::size_t n_;
};

}  // namespace unace
