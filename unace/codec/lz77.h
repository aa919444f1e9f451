// lz77.h - the LZ77 engine shared by compression types 1 and 2: the window
// (a ring buffer that is also the output buffer), the symbol decoder and
// the match copy.
#pragma once

#include "bitreader.h"
#include "huffman.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace unace {

// The history of output bytes. Positions are absolute (bytes appended since
// the chain began); position p lives at index p & mask. The newest
// capacity() bytes are readable.
class Window {
public:
    // Makes the ring at least `size` bytes (rounded up to a power of two),
    // keeping the history. False when the memory cannot be had.
    bool reserve(std::size_t size);
    void clear() { total_ = 0; }

    std::uint64_t total() const { return total_; }
    void setTotal(std::uint64_t t) { total_ = t; }
    std::size_t capacity() const { return cap_; }
    std::size_t mask() const { return cap_ - 1; }
    std::uint8_t* data() { return buf_.get(); }
    std::uint64_t history() const { return total_ < cap_ ? total_ : cap_; }

    void put(std::uint8_t b) { buf_[total_++ & (cap_ - 1)] = b; }
    void append(const std::uint8_t* p, std::size_t n);
    // Copies [from, from + n) (inside the history) to dst.
    void copyOut(std::uint64_t from, std::uint8_t* dst, std::size_t n) const;
    // Hands [from, from + n) to the sink in pieces of at most `piece` bytes.
    CodecStatus emit(std::uint64_t from, std::size_t n, ByteSink& sink, std::size_t piece) const;

private:
    std::unique_ptr<std::uint8_t[]> buf_;
    std::size_t cap_ = 0;
    std::uint64_t total_ = 0;
};

// A type-2 mode record: the mode of the next run and its parameters.
struct ModeRecord {
    unsigned mode = 0;
    unsigned deltaDist = 0;
    unsigned deltaLen = 0;
    unsigned exeParam = 0;
};

// Reads the record that follows a TYPECODE symbol (or a zero PIC row flag).
// Modes above 7 are Corrupt.
CodecStatus readModeRecord(BitReader& bits, ModeRecord& rec);

// Symbol decoding state of one entry: the two code tables, the count of main
// symbols left in the block and the four most recent distances.
class Lz77 {
public:
    static constexpr unsigned kMaxMatch = 259;

    void startEntry();

    // Decodes into the window until its total reaches `soft` or, with
    // `records`, a TYPECODE has been met (its mode record is read into `rec`
    // and `gotRecord` is set). A match ending beyond `hard`, a distance beyond
    // the history and a TYPECODE without `records` are Corrupt.
    CodecStatus run(BitReader& bits, Window& win, std::uint64_t soft, std::uint64_t hard,
                    bool records, ModeRecord& rec, bool& gotRecord);

private:
    CodecStatus readBlock(BitReader& bits);

    HuffmanTable<11> main_;
    HuffmanTable<11> lengths_;
    std::uint32_t left_ = 0;
    std::uint32_t dist_[4] = {0, 0, 0, 0};
};

}  // namespace unace
