// sound.cpp - the SOUND sub-modes.
#include "sound.h"

#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace unace {
namespace {

// Channel of byte i of a run, by variant, indexed by i mod 4.
constexpr unsigned kChannelOf[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 0, 2}, {1, 0, 2, 0}};
// One more than the highest channel in the matching row of kChannelOf; readBlock() sizes its table
// set by it.
constexpr unsigned kChannels[4] = {1, 2, 3, 3};

// Q[0] = 0, Q[i] = Q[256 - i] = bit length of i for i in 1..128.
constexpr std::array<int, 256> makeQ() {
    std::array<int, 256> q{};
    for (unsigned i = 1; i <= 128; ++i) q[i] = q[256 - i] = static_cast<int>(std::bit_width(i));
    return q;
}
constexpr std::array<int, 256> kQ = makeQ();

// Wraps to -128..127, so 200 becomes -56.
inline int sbyte(int v) { return static_cast<std::int8_t>(static_cast<std::uint8_t>(v)); }
inline unsigned ubyte(int v) { return static_cast<std::uint8_t>(v); }

}  // namespace

void Sound::start(unsigned mode) {
    variant_ = mode - 3;
    channels_ = kChannels[variant_];
    // No symbols left makes the first symbol() call read a block of tables.
    left_ = 0;
    index_ = 0;
    std::memset(ch_, 0, sizeof ch_);
}

CodecStatus Sound::readBlock(BitReader& bits) {
    // Three tables per channel: two for ordinary symbols, picked by adaptUse, and one for the
    // value after a zero run.
    for (unsigned t = 0; t < 3 * channels_; ++t) {
        const CodecStatus st = tables_[t].read(bits, kSoundSymbols);
        if (st != CodecStatus::Ok) return st;
    }
    left_ = bits.read(kBlockCountBits);
    // symbol() decrements right after this, so a zero count would wrap.
    if (left_ == 0) return bits.failure(CodecStatus::Corrupt);
    return CodecStatus::Ok;
}

CodecStatus Sound::symbol(BitReader& bits, unsigned table, unsigned& sym) {
    if (left_ == 0) {
        const CodecStatus st = readBlock(bits);
        if (st != CodecStatus::Ok) return st;
    }
    --left_;
    bits.refill();
    sym = tables_[table].decode(bits);
    if (sym > kSoundSymRecord) return bits.failure(CodecStatus::Corrupt);
    return CodecStatus::Ok;
}

// The next prediction error of channel c as a byte, or kRecord.
CodecStatus Sound::next(BitReader& bits, Channel& ch, unsigned c, unsigned& err, ModeRecord& rec) {
    int e = 0;
    // State 0 reads an ordinary symbol, state 2 is inside a zero run and reads nothing, state 1
    // reads the value that follows the run.
    if (ch.state != 2) {
        const unsigned model = ch.state == 1 ? 2u : static_cast<unsigned>(ch.adaptUse);
        unsigned code = 0;
        CodecStatus st = symbol(bits, 3 * c + model, code);
        if (st != CodecStatus::Ok) return st;
        if (code == kSoundSymRecord) {
            st = readModeRecord(bits, rec);
            err = kRecord;
            return st;
        }
        ch.code = static_cast<int>(code);
        if (ch.state == 0) {
            if (code < 32) {
                ch.state = 2;  // a run of code + 1 zero errors
            } else {
                e = static_cast<int>(code) - 32;
                // A decaying sum of recent magnitudes picks the table: from 40, e = 6 gives 35 + 6
                // = 41, so the next symbol uses table 1. Runs and the values after them leave it
                // alone.
                ch.adaptCount = ((ch.adaptCount * 7) >> 3) + e;
                ch.adaptUse = ch.adaptCount > 40 ? 1 : 0;
            }
        } else {
            e = static_cast<int>(code);  // the value after a run
            ch.state = 0;
        }
    }
    // Also entered by the call that read the run symbol. Code 2 yields zeros at 2, 1 and 0, three
    // in all, before state 1.
    if (ch.state == 2) {
        if (ch.code == 0) ch.state = 1;
        else --ch.code;
        e = 0;
    }
    // Unfolds the sign into a byte: 1, 2, 3 become 255 (-1), 1, 254 (-2).
    err = (e & 1) ? 255u - static_cast<unsigned>(e >> 1) : static_cast<unsigned>(e >> 1);
    return CodecStatus::Ok;
}

void Sound::adapt(Channel& ch, int predicted, int x) {
    ++ch.byteCount;
    // Scaled by 8 because the coefficients count in eighths.
    const int pd = sbyte(predicted - x) * 8;
    // Totals the error each coefficient would have left if it were one lower (even slots) or one
    // higher (odd slots); slot 8 is no change. This needs the difCount values that made the
    // prediction, so they are updated last.
    for (int i = 0; i < 4; ++i) {
        ch.dif[2 * i] += std::abs(pd - ch.difCount[i]);
        ch.dif[2 * i + 1] += std::abs(pd + ch.difCount[i]);
    }
    ch.dif[8] += std::abs(pd);
    ch.lastDelta = sbyte(x - ch.last);
    ch.pdc[0] += kQ[ubyte(pd / 8)];
    ch.pdc[1] += kQ[ubyte(ch.last - x)];
    ch.last = x;
    if (ch.byteCount % 32 == 0) {
        int best = 0;
        int bestValue = 0xFFFF;
        // Going down with <= lets the lowest slot win a tie, so equal totals lower coef[0].
        for (int i = 8; i >= 0; --i) {
            if (ch.dif[i] <= bestValue) {
                bestValue = ch.dif[i];
                best = i;
            }
            ch.dif[i] = 0;
        }
        if (best != 8) {
            const int j = best >> 1;
            if ((best & 1) == 0) {
                // The tests come before the step, so coefficients range over -17..17.
                if (ch.coef[j] >= -16) --ch.coef[j];
            } else {
                if (ch.coef[j] <= 16) ++ch.coef[j];
            }
        }
        if (ch.byteCount % 256 == 0) {
            for (int i = 0; i < 2; ++i) {
                // Drops the block before last: the costs then cover the latest full 256 bytes plus
                // those since.
                ch.pdc[i] -= ch.lastPdc[i];
                ch.lastPdc[i] = ch.pdc[i];
            }
        }
    }
    ch.difCount[3] = ch.difCount[2];
    ch.difCount[2] = ch.difCount[1];
    // difCount[0] still holds the older delta here. Samples 10, 13, 18 leave 5 in slot 0 and 5 - 3
    // = 2 in slot 1; slots 2 and 3 keep earlier second differences.
    ch.difCount[1] = ch.lastDelta - ch.difCount[0];
    ch.difCount[0] = ch.lastDelta;
}

CodecStatus Sound::run(BitReader& bits, Window& win, std::uint64_t limit, ModeRecord& rec,
                       bool& gotRecord) {
    gotRecord = false;
    while (win.total() < limit) {
        const unsigned c = kChannelOf[variant_][index_ & 3];
        Channel& ch = ch_[c];
        unsigned err = 0;
        const CodecStatus st = next(bits, ch, c, err, rec);
        if (st != CodecStatus::Ok) return st;
        if (err == kRecord) {
            gotRecord = true;
            return CodecStatus::Ok;
        }
        // With last = 10, coef[0] = 8, difCount[0] = 4 and the rest zero, (80 + 32) >> 3 = 14.
        const int predicted = static_cast<int>(
            ubyte((8 * ch.last + ch.coef[0] * ch.difCount[0] + ch.coef[1] * ch.difCount[1] +
                   ch.coef[2] * ch.difCount[2] + ch.coef[3] * ch.difCount[3]) >>
                  3));
        // Repeating the last sample replaces the filter while it has been cheaper. adapt() still
        // gets the filter's prediction, so both stay scored and the choice can switch back.
        const int base = ch.pdc[0] > ch.pdc[1] ? ch.last : predicted;
        const auto b = static_cast<std::uint8_t>(static_cast<int>(err) + base);
        win.put(b);
        adapt(ch, predicted, sbyte(b));
        ++index_;
    }
    return CodecStatus::Ok;
}

}  // namespace unace
