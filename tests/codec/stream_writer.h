// stream_writer.h - a test-only writer of ACE bit streams: fields MSB-first
// into little-endian 32-bit words, code tables in the transmitted form, so
// tests can make valid and broken streams on demand.
#pragma once

#include "alphabet.h"
#include "huffman.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace codectest {

class BitWriter {
public:
    void put(std::uint32_t v, unsigned n) {
        for (unsigned i = n; i-- > 0;) {
            acc_ = (acc_ << 1) | ((v >> i) & 1u);
            if (++count_ == 32) flushWord();
        }
    }
    // The stream so far, the last word completed with zero bits.
    std::vector<std::uint8_t> bytes() const {
        BitWriter w = *this;
        if (w.count_) w.put(0, 32 - w.count_);
        return w.out_;
    }

private:
    void flushWord() {
        for (int k = 0; k < 4; ++k) out_.push_back(static_cast<std::uint8_t>(acc_ >> (8 * k)));
        acc_ = 0;
        count_ = 0;
    }
    std::uint32_t acc_ = 0;
    unsigned count_ = 0;
    std::vector<std::uint8_t> out_;
};

// A code for the given widths, as the decoder assigns it (widths <= maxWidth).
class Code {
public:
    Code(std::vector<std::uint8_t> widths, unsigned maxWidth)
        : widths_(std::move(widths)), maxWidth_(maxWidth) {
        std::vector<std::uint8_t> w = widths_;
        std::vector<std::uint16_t> table(std::size_t{1} << maxWidth);
        if (!unace::buildHuffmanTable(w.data(), static_cast<unsigned>(w.size()), maxWidth,
                                      table.data()))
            throw std::runtime_error("bad code");
        codes_.assign(widths_.size(), 0);
        consumed_ = w;
        for (std::size_t i = table.size(); i-- > 0;) {
            const unsigned sym = unace::entrySymbol(table[i]);
            if (sym < codes_.size()) codes_[sym] = static_cast<std::uint32_t>(i);
        }
    }
    void put(BitWriter& out, unsigned sym) const {
        const unsigned w = consumed_.at(sym);
        out.put(codes_.at(sym) >> (maxWidth_ - w), w);
    }
    const std::vector<std::uint8_t>& widths() const { return widths_; }

private:
    std::vector<std::uint8_t> widths_;
    std::vector<std::uint8_t> consumed_;
    std::vector<std::uint32_t> codes_;
    unsigned maxWidth_;
};

// Transmits widths (each <= 14) with lower = 0, upper = 15 and a flat 4-bit
// code for the width alphabet.
inline void putTable(BitWriter& out, const std::vector<std::uint8_t>& widths) {
    out.put(static_cast<std::uint32_t>(widths.size() - 1), unace::kTableCountBits);
    out.put(0, unace::kTableBoundBits);
    out.put(15, unace::kTableBoundBits);
    for (int i = 0; i < 16; ++i) out.put(4, unace::kWidthWidthBits);
    const Code flat(std::vector<std::uint8_t>(16, 4), unace::kWidthCodeWidth);
    unsigned prev = 0;
    for (const std::uint8_t w : widths) {
        flat.put(out, (w + 15u - prev) % 15u);
        prev = w;
    }
}

// Widths giving each listed symbol of an alphabet of n the same width.
inline std::vector<std::uint8_t> flatWidths(unsigned n, const std::vector<unsigned>& symbols,
                                            std::uint8_t width) {
    std::vector<std::uint8_t> w(n, 0);
    for (const unsigned s : symbols) w.at(s) = width;
    return w;
}

// Writes LZ77 symbol streams, by default with codes where every main symbol
// is 9 bits and every length symbol 8 bits wide, so any symbol can be
// written; or with the codes of the given widths.
class LzWriter {
public:
    BitWriter bits;

    LzWriter() = default;
    LzWriter(std::vector<std::uint8_t> mainWidths, std::vector<std::uint8_t> lengthWidths)
        : main_(std::move(mainWidths), unace::kLz77CodeWidth),
          lengths_(std::move(lengthWidths), unace::kLz77CodeWidth) {}

    // A block header announcing `count` main symbols.
    void block(unsigned count) {
        putTable(bits, main_.widths());
        putTable(bits, lengths_.widths());
        bits.put(count, unace::kBlockCountBits);
    }
    void symbol(unsigned s) { main_.put(bits, s); }
    void literal(std::uint8_t b) { symbol(b); }
    void literals(const std::vector<std::uint8_t>& v) {
        for (auto b : v) literal(b);
    }
    // A match with a new distance (raw = distance - 1) and length symbol l.
    void match(std::uint32_t raw, unsigned l) {
        unsigned n = 0;
        while ((raw >> n) > 1) ++n;
        if (raw >= 2) {
            symbol(unace::kSymNewDistance + n + 1);
            bits.put(raw - (1u << n), n);
        } else {
            symbol(unace::kSymNewDistance + raw);
        }
        lengths_.put(bits, l);
    }
    void repeat(unsigned k, unsigned l) {
        symbol(unace::kSymRepeat + k);
        lengths_.put(bits, l);
    }
    // TYPECODE and a mode record.
    void record(unsigned mode, unsigned a = 0, unsigned b = 0) {
        symbol(unace::kSymTypeCode);
        bits.put(mode, unace::kModeBits);
        if (mode == unace::kModeDelta) {
            bits.put(a, unace::kDeltaDistBits);
            bits.put(b, unace::kDeltaLenBits);
        } else if (mode == unace::kModeExe) {
            bits.put(a, unace::kExeParamBits);
        }
    }
    std::vector<std::uint8_t> bytes() const { return bits.bytes(); }

private:
    Code main_{std::vector<std::uint8_t>(unace::kMainSymbols, 9), unace::kLz77CodeWidth};
    Code lengths_{std::vector<std::uint8_t>(unace::kLengthSymbols, 8), unace::kLz77CodeWidth};
};

// Golomb-Rice code with parameter k.
inline void putRice(BitWriter& out, unsigned v, unsigned k) {
    if (k) out.put(v & ((1u << k) - 1), k);
    for (unsigned i = v >> k; i > 0; --i) out.put(1, 1);
    out.put(0, 1);
}

}  // namespace codectest
