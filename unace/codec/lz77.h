// lz77.h - the LZ77 engine shared by compression types 1 and 2: the window
// (a flat buffer that is also the output buffer), the symbol decoder and
// the match copy.
#pragma once

#include "bitreader.h"
#include "huffman.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace unace {

// The history of output bytes. Positions are absolute (bytes appended since
// the chain began). The bytes live in one flat buffer: [base, total) is
// held, and when the buffer is full the oldest bytes are slid out, keeping
// the newest capacity() bytes and everything from pin() on. So a match
// copy never wraps, and a run that asked for room() can write past its end
// without a check.
//
// A chain that starts empty may instead be written straight into memory of
// the caller's that holds the whole entry (adopt()): nothing slides and
// nothing is copied out, and there is no slack (slack() is 0).
class Window {
public:
    // Bytes that may be written beyond the room a run asked for.
    static constexpr std::size_t kSlack = 64;

    // Makes the history at least `size` bytes (rounded up to a power of two),
    // keeping what is held. False when the memory cannot be had.
    bool reserve(std::size_t size);
    void clear() { base_ = total_ = pin_ = 0; }

    // Writes the chain, empty so far, into [p, p + size) from now on
    // (reserve() has been called).
    void adopt(std::uint8_t* p, std::size_t size);
    // Back to the window's own buffer, keeping the history later entries
    // may reach (the newest capacity() bytes, which it always has room for).
    void release();
    // What may be written beyond the room a run asked for.
    std::size_t slack() const { return adopted_ ? 0 : kSlack; }

    std::uint64_t total() const { return total_; }
    void setTotal(std::uint64_t t) { total_ = t; }
    // The history that matches may reach: min(total(), capacity()).
    std::size_t capacity() const { return keep_; }
    std::uint64_t history() const { return total_ < keep_ ? total_ : keep_; }
    // Bytes from p on stay until the pin moves (output not handed out yet).
    void pin(std::uint64_t p) { pin_ = p; }

    // Room for n more bytes plus kSlack at the end; returns where byte
    // total() goes. Slides (or, for a request beyond the buffer, grows it),
    // so pointers taken before are stale. Null when memory runs out.
    std::uint8_t* room(std::size_t n);
    // The held bytes start here (position total() - held()).
    std::uint8_t* held() { return data_; }

    void put(std::uint8_t b) {
        if (total_ - base_ + kSlack >= size_ && !room(1)) return;
        data_[static_cast<std::size_t>(total_++ - base_)] = b;
    }
    void append(const std::uint8_t* p, std::size_t n);
    // Copies [from, from + n) (held, from >= the pin) to dst.
    void copyOut(std::uint64_t from, std::uint8_t* dst, std::size_t n) const;
    // Hands [from, from + n) to the sink in pieces of at most `piece` bytes.
    CodecStatus emit(std::uint64_t from, std::size_t n, ByteSink& sink, std::size_t piece) const;

private:
    bool resize(std::size_t size);

    std::unique_ptr<std::uint8_t[]> buf_;
    std::size_t bufSize_ = 0;       // bytes of buf_
    std::uint8_t* data_ = nullptr;  // buf_, or the adopted memory
    std::size_t size_ = 0;          // bytes at data_
    bool adopted_ = false;
    std::size_t keep_ = 0;    // history kept when sliding, a power of two
    std::uint64_t base_ = 0;  // position of data_[0]
    std::uint64_t total_ = 0;
    std::uint64_t pin_ = 0;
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

// The entries of the LZ77 loop's tables say what the symbol means, so the
// loop needs no second lookup and no compare chain.
//
// Main table (64 bits; everything but a match's distance in the low 32):
//   bits 0..5    bits the entry consumes: a literal's code or both codes
//                of a pair (bits 4..5 clear), a match's code and its extra
//                distance bits, a special's code (bits 4..5 clear); a shift
//                count either way
//   bit  6       special: TYPECODE, symbol 284 or no code at all
//   bit  7       match at a recent distance (repeat)
//   bits 28..29  literals: 0 for none, 1, or 2 for a pair; an entry is a
//                literal exactly when it is at least kLiteral
//   literal:     bits 8..15 the byte, 16..23 the second byte of a pair,
//                24..27 the width of the first code alone
//   match:       bits 24..27 the width of its code alone,
//                bits 8..12 extra distance bits, bit 13 the raw distance's
//                leading one (every class but 0), bits 14..16 the length
//                adjustment (2..4), bits 17..19 the slot of the distance
//                history it takes (0..3 a repeat, 4 a new distance: all four
//                move back); bits 32..63 what to take off the bits the
//                shift count covers to leave the raw distance of a new
//                distance: the code less the leading one, above the extra
//                bits (modulo 2^32)
//   special:     bits 16..24 the symbol (kInvalidSymbol for no code)
// Length table (16 bits): bits 0..3 the width (bits 4..5 clear, so that the
// entry is its own shift count), bit 6 no code, bits 8..15 the length
// symbol.
namespace lzentry {
inline constexpr std::uint32_t kWidthMask = 0xF;
inline constexpr std::uint32_t kShiftMask = 0x3F;  // width plus the clear bits above it
inline constexpr unsigned kCountShift = 28;
inline constexpr std::uint32_t kLiteral = 1u << kCountShift;
inline constexpr std::uint32_t kPair = 2u << kCountShift;
inline constexpr std::uint32_t kSpecial = 1u << 6;
inline constexpr std::uint32_t kRepeat = 1u << 7;
inline constexpr unsigned kByteShift = 8;
inline constexpr unsigned kSecondByteShift = 16;
inline constexpr unsigned kFirstWidthShift = 24;
inline constexpr unsigned kExtraShift = 8;
inline constexpr std::uint32_t kExtraMask = 0x1F;
inline constexpr unsigned kTopShift = 13;
inline constexpr unsigned kAdjustShift = 14;
inline constexpr std::uint32_t kAdjustMask = 0x7;
inline constexpr unsigned kSlotShift = 17;
inline constexpr std::uint32_t kSlotMask = 0x7;
inline constexpr unsigned kSymbolShift = 16;
inline constexpr unsigned kTakeShift = 32;
inline constexpr std::uint16_t kNoLength = 1u << 6;
inline constexpr unsigned kLengthShift = 8;
static_assert(kLengthSymbols <= (1u << (16 - kLengthShift)), "a length symbol fits its field");
static_assert(kLz77CodeWidth <= kWidthMask, "a width fits its field");
static_assert(kLz77CodeWidth + kMaxDistanceExtraBits <= kShiftMask && kShiftMask < kSpecial,
              "a match's code and extra bits fit the shift count");
static_assert(kMaxDistanceExtraBits <= kExtraMask, "an extra-bit count fits its field");
}  // namespace lzentry

// What the loop looks up with: a copy held in locals, since the loop's byte
// stores into the window could alias the table's members. A lookup through
// the table itself reloads its shift after every literal: measured, 0.4 %
// more instructions on text, 1 % on binaries.
template <class Entry>
struct LzView {
    const Entry* entries;
    unsigned shift;
    Entry lookup(const BitRegs& b) const { return entries[b.acc >> shift]; }
};

// A table of the loop, as wide as its longest code, and the widths it was
// built from: the next block (or entry) sending the same widths reuses it.
template <class Entry>
struct LzTable {
    std::array<Entry, std::size_t{1} << kLz77CodeWidth> entries;
    unsigned shift = 63;  // 64 - the index width
    bool built = false;
    bool paired = false;
    bool degenerate = false;  // fewer than two codes
    unsigned count = 0;
    std::uint8_t widths[kMainSymbols];

    LzView<Entry> view() const { return {entries.data(), shift}; }
    unsigned indexBits() const { return 64 - shift; }
};

// Symbol decoding state of one entry: the two code tables, the count of main
// symbols left in the block and the four most recent distances.
class Lz77 {
public:
    void startEntry();

    // Decodes into the window until its total reaches `soft` or, with
    // `records`, a TYPECODE has been met (its mode record is read into `rec`
    // and `gotRecord` is set). A match ending beyond `hard`, a distance beyond
    // the history and a TYPECODE without `records` are Corrupt.
    CodecStatus run(BitReader& bits, Window& win, std::uint64_t soft, std::uint64_t hard,
                    bool records, ModeRecord& rec, bool& gotRecord);

private:
    CodecStatus readBlock(BitReader& bits);

    LzTable<std::uint64_t> main_;
    LzTable<std::uint16_t> lengths_;
    std::uint32_t left_ = 0;
    std::uint32_t dist_[4] = {0, 0, 0, 0};
};

}  // namespace unace
