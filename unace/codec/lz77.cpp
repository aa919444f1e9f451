// lz77.cpp - LZ77 symbols, the window and the match copy.
#include "lz77.h"

#include "cpu.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace unace {
namespace {

using namespace lzentry;

inline void copy8(std::uint8_t* d, const std::uint8_t* s) {
    std::uint64_t v;
    std::memcpy(&v, s, 8);
    std::memcpy(d, &v, 8);
}

inline void copy16(std::uint8_t* d, const std::uint8_t* s) {
    std::uint8_t v[16];
    std::memcpy(v, s, 16);
    std::memcpy(d, v, 16);
}

// The most a match copy writes past its end.
constexpr std::size_t kCopyOvershoot = 31;
static_assert(kCopyOvershoot + 1 <= Window::kSlack);

// The copies of distances below 16 (see copyMatch), out of the loop's way:
// the registers they need would otherwise be saved on every match.
__attribute__((noinline)) void copyNear(std::uint8_t* d, std::size_t dist, std::size_t len) {
    const std::uint8_t* s = d - dist;
    std::uint8_t* const end = d + len;
    if (dist >= 8) {
        copy8(d, s);
        copy8(d + 8, s + 8);
        while (d + 16 < end) {
            d += 16;
            s += 16;
            copy8(d, s);
            copy8(d + 8, s + 8);
        }
        return;
    }
    if (dist == 1) {
        const std::uint64_t v = 0x0101010101010101ull * *s;
        do {
            std::memcpy(d, &v, 8);
            d += 8;
        } while (d < end);
        return;
    }
    for (std::size_t i = 0; i < len; ++i) d[i] = s[i];
}

// Appends len bytes at d, each the byte dist positions before it, exactly as
// a byte-by-byte copy would (dist < len repeats a pattern). May write up to
// kCopyOvershoot bytes past d + len, which the window's slack takes.
inline void copyMatch(std::uint8_t* d, std::size_t dist, std::size_t len) {
    if (__builtin_expect(dist < 16, 0)) {
        copyNear(d, dist, len);
        return;
    }
    // A chunk reads nothing this copy has yet to write. The first 32 bytes
    // go whatever the length: most matches are no longer, and the loop's
    // test is then one that is seldom taken.
    const std::uint8_t* s = d - dist;
    std::uint8_t* const end = d + len;
    copy16(d, s);
    copy16(d + 16, s + 16);
    if (__builtin_expect(len > 32, 0)) {
        d += 16;
        s += 16;
        do {
            d += 16;
            s += 16;
            copy16(d, s);
        } while (d + 16 < end);
    }
}

// copyMatch without overshoot, for the last bytes of memory without slack.
__attribute__((noinline)) void copyExact(std::uint8_t* d, std::size_t dist, std::size_t len) {
    const std::uint8_t* s = d - dist;
    for (std::size_t i = 0; i < len; ++i) d[i] = s[i];
}

// The four most recent distances, most recent first, and after them the
// new distance a match has just read. A match takes its distance from slot
// `slot` (0..3 a repeat, 4 the new one) and moves it to the front, without
// a branch: which slot a match takes is a coin toss on most content.
struct alignas(16) History {
    static constexpr unsigned kNew = 4;
    std::uint32_t d[8];

    std::uint32_t take(unsigned slot) {
        const std::uint32_t raw = d[slot];
#if defined(__SSE2__)
        // Lanes 0..slot take the lane below them (lane 0 a zero, then raw).
        alignas(16) static constexpr std::uint32_t kTake[5][4] = {{~0u, 0, 0, 0},
                                                                  {~0u, ~0u, 0, 0},
                                                                  {~0u, ~0u, ~0u, 0},
                                                                  {~0u, ~0u, ~0u, ~0u},
                                                                  {~0u, ~0u, ~0u, ~0u}};
        const __m128i h = _mm_load_si128(reinterpret_cast<const __m128i*>(d));
        const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i*>(kTake[slot]));
        const __m128i moved =
            _mm_or_si128(_mm_andnot_si128(mask, h), _mm_and_si128(mask, _mm_slli_si128(h, 4)));
        _mm_store_si128(reinterpret_cast<__m128i*>(d),
                        _mm_or_si128(moved, _mm_cvtsi32_si128(static_cast<int>(raw))));
#else
        for (unsigned i = std::min(slot, 3u); i > 0; --i) d[i] = d[i - 1];
        d[0] = raw;
#endif
        return raw;
    }
};

// Writes an entry's literal, and its second one (or a byte past the
// literal, in the slack) after it.
inline void storeLiterals(std::uint8_t* out, std::uint32_t e) {
    auto v = static_cast<std::uint16_t>(e >> kByteShift);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap16(v);
#endif
    std::memcpy(out, &v, 2);
}

// Takes the literal entry `e` off the bit buffer and writes its one or two
// literals.
inline __attribute__((always_inline)) void takeLiterals(BitRegs& b, std::uint8_t*& out,
                                                        std::uint32_t e) {
    b.acc <<= e & 63;
    b.count -= e;
    storeLiterals(out, e);
    out += e >> kCountShift;
}

// What each main symbol means, as a main-table entry without its width.
constexpr std::array<std::uint32_t, kMainSymbols> makeMeanings() {
    std::array<std::uint32_t, kMainSymbols> m{};
    for (unsigned s = 0; s < kMainSymbols; ++s) {
        if (s < kLiteralSymbols) {
            m[s] = kLiteral | (s << kByteShift);
        } else if (s < kSymNewDistance) {
            const unsigned slot = s - kSymRepeat;
            const unsigned adjust = slot < 2 ? 2 : 3;
            m[s] = kRepeat | (adjust << kAdjustShift) | (slot << kSlotShift);
        } else if (s < kSymTypeCode) {
            // Class n: raw = n for n < 2, else a leading one and n - 1 bits,
            // so raw <= 255 exactly for n <= 8 and raw <= 8191 for n <= 13.
            const unsigned n = s - kSymNewDistance;
            const unsigned extra = n < 2 ? 0 : n - 1;
            const unsigned top = n >= 1 ? 1 : 0;
            const std::uint32_t maxRaw = n < 2 ? n : (2u << extra) - 1;
            const unsigned adjust = maxRaw <= kShortDistanceMax    ? 2
                                    : maxRaw <= kMiddleDistanceMax ? 3
                                                                   : 4;
            m[s] = (extra << kExtraShift) | (top << kTopShift) | (adjust << kAdjustShift) |
                   (History::kNew << kSlotShift);
        } else {
            m[s] = kSpecial | (s << kSymbolShift);
        }
    }
    return m;
}
constexpr std::array<std::uint32_t, kMainSymbols> kMeanings = makeMeanings();

constexpr std::uint64_t kNoMainCode = kSpecial | (kInvalidSymbol << kSymbolShift) | 1;

std::uint64_t mainEntry(unsigned sym, unsigned width, unsigned code) {
    const std::uint32_t m = kMeanings[sym];
    if (m & kSpecial) return m | width;
    if (m >= kLiteral) return m | width | (width << kFirstWidthShift);
    // A match consumes its code and its extra distance bits at once. What
    // that reads is the code above the extra bits; less the entry's top
    // half, it is the raw distance (the leading one above the extra bits).
    const unsigned extra = (m >> kExtraShift) & kExtraMask;
    const unsigned top = (m >> kTopShift) & 1u;
    const std::uint32_t take = (code - top) << extra;  // modulo 2^32: code may be 0
    return (std::uint64_t{take} << kTakeShift) | m | (width + extra) | (width << kFirstWidthShift);
}

std::uint16_t lengthEntry(unsigned sym, unsigned width, unsigned) {
    return static_cast<std::uint16_t>((sym << kLengthShift) | width);
}
constexpr std::uint16_t kNoLengthCode = kNoLength | 1;

// A block this long may get its literal pairs: the pass over the table costs
// about as much as a few thousand literals gain.
constexpr std::uint32_t kPairBlock = 4096;
// What the pass costs for every entry it visits, and what a step that meets
// a pair gains (a lookup, and one literal-or-match decision of the fast
// gear), in instructions: rough figures from profiles of text and binaries.
constexpr std::uint64_t kPairVisitCost = 8;
constexpr std::uint64_t kPairGain = 20;

// Where a literal's code leaves room for a second literal's code within the
// index, the entry decodes both. The entry at the index shifted by the first
// code holds the second symbol exactly when that code fits in what is left
// (a degenerate code, whose one symbol consumes fewer bits than its slot
// spans, never gets here). Codes fill aligned runs of 2^(index - width)
// entries, so the pass steps over whole runs of symbols that cannot pair,
// and stops at the entries no code reaches (they are all at the end). Pairs
// keep the first literal alone, so the pass can run over a table that has
// pairs already.
//
// The pass runs only where the pairs pay for it in a block of `symbols`
// symbols. Taking a code's share of the index (2^-width) as its symbol's
// share of the steps, the share of steps that meet a pair is the sum over
// the pairs of literal codes that fit the index of the product of their
// shares, and the pass visits the entries of every literal that has a
// partner that fits. On binaries, whose literal codes are long, a pair is
// met by about 2 % of the steps and the pass would cost more than it gains.
void pairLiterals(LzTable<std::uint64_t>& t, std::uint32_t symbols) {
    const unsigned bits = t.indexBits();
    const std::size_t size = std::size_t{1} << bits;
    std::uint32_t codes[kLz77CodeWidth + 1] = {};
    for (unsigned s = 0; s < std::min(t.count, kLiteralSymbols); ++s) ++codes[t.widths[s]];
    unsigned shortest = 1;
    while (shortest < bits && codes[shortest] == 0) ++shortest;
    std::uint64_t met = 0;      // in units of 4^-bits
    std::uint64_t visited = 0;  // entries
    for (unsigned w1 = shortest; w1 + shortest <= bits; ++w1) {
        const std::uint64_t span = std::uint64_t{codes[w1]} << (bits - w1);
        std::uint64_t fit = 0;
        for (unsigned w2 = shortest; w1 + w2 <= bits; ++w2)
            fit += std::uint64_t{codes[w2]} << (bits - w2);
        visited += span;
        met += span * fit;
    }
    if (met * symbols * kPairGain <= (visited * kPairVisitCost) << (2 * bits)) return;
    std::uint64_t* const e = t.entries.data();
    for (std::size_t i = 0; i < size;) {
        const auto first = static_cast<std::uint32_t>(e[i]);
        if (first == kNoMainCode) break;
        const unsigned w1 =
            first & kSpecial ? first & kWidthMask : (first >> kFirstWidthShift) & kWidthMask;
        const std::size_t run = size >> w1;
        if (first < kLiteral || w1 + shortest > bits) {
            i += run;
            continue;
        }
        for (std::size_t k = 0; k < run; ++k) {
            const auto here = static_cast<std::uint32_t>(e[i + k]);  // a literal
            const auto second = static_cast<std::uint32_t>(e[k << w1]);
            const unsigned w2 = (second >> kFirstWidthShift) & kWidthMask;
            if (second < kLiteral || w1 + w2 > bits) continue;
            e[i + k] = (here & ~(kWidthMask | kLiteral | kPair | (0xFFu << kSecondByteShift))) |
                       kPair | (w1 + w2) | (((second >> kByteShift) & 0xFFu) << kSecondByteShift);
        }
        i += run;
    }
    t.paired = true;
}

// Reads a table's widths and builds its entries, unless the same widths
// built the table already.
template <class Entry, class Make>
CodecStatus readTable(BitReader& bits, unsigned maxSymbols, LzTable<Entry>& t, Entry invalid,
                      Make make) {
    std::uint8_t widths[kMainSymbols];
    unsigned count = 0;
    const CodecStatus st = readCodeWidths(bits, maxSymbols, widths, count);
    if (st != CodecStatus::Ok) return st;
    if (!t.built || count != t.count || std::memcmp(widths, t.widths, count) != 0) {
        t.built = false;
        t.count = count;
        std::memcpy(t.widths, widths, count);
        std::uint16_t order[kMainSymbols];
        unsigned widest = 0;
        const unsigned used = orderCodes(widths, count, kLz77CodeWidth, order, widest);
        const unsigned indexBits = std::max(widest, 1u);
        if (used == 0 ||
            !fillTable(order, used, widths, indexBits, invalid, make, t.entries.data()))
            return bits.failure(CodecStatus::Corrupt);
        t.shift = 64 - indexBits;
        t.built = true;
        t.paired = false;
        t.degenerate = used < 2;
    }
    if (bits.overrun()) return bits.failure(CodecStatus::Truncated);
    return CodecStatus::Ok;
}

}  // namespace

bool Window::resize(std::size_t size) {
    std::unique_ptr<std::uint8_t[]> grown(new (std::nothrow) std::uint8_t[size]);
    if (!grown) return false;
    const auto used = static_cast<std::size_t>(total_ - base_);
    if (used) std::memcpy(grown.get(), data_, used);
    buf_ = std::move(grown);
    data_ = buf_.get();
    size_ = bufSize_ = size;
    return true;
}

void Window::adopt(std::uint8_t* p, std::size_t size) {
    base_ = total_ = pin_ = 0;
    data_ = p;
    size_ = size;
    adopted_ = true;
}

void Window::release() {
    if (!adopted_) return;
    const std::uint8_t* const from = data_;
    const auto used = static_cast<std::size_t>(total_ - base_);
    const std::size_t kept = std::min(used, keep_);
    adopted_ = false;
    data_ = buf_.get();
    size_ = bufSize_;
    if (kept) std::memcpy(data_, from + (used - kept), kept);
    base_ = pin_ = total_ - kept;
}

bool Window::reserve(std::size_t size) {
    std::size_t want = 1;
    while (want < size) want <<= 1;
    if (want <= keep_) return true;
    // Twice and a half the history: a slide then moves at most one byte
    // for every byte decoded since the last.
    const std::size_t bytes = 2 * want + want / 2 + 2 * kMaxMatch + kSlack;
    if (bytes > bufSize_ && !resize(bytes)) return false;
    keep_ = want;
    return true;
}

std::uint8_t* Window::room(std::size_t n) {
    auto used = static_cast<std::size_t>(total_ - base_);
    if (adopted_) return used + n <= size_ ? data_ + used : nullptr;
    if (used + n + kSlack > size_) {
        // Keep the newest keep_ bytes and everything from the pin on.
        std::uint64_t from = total_ - std::min<std::uint64_t>(used, keep_);
        if (pin_ < from) from = std::max(pin_, base_);
        const auto drop = static_cast<std::size_t>(from - base_);
        std::memmove(data_, data_ + drop, used - drop);
        base_ = from;
        used -= drop;
        if (used + n + kSlack > size_ && !resize(used + n + kSlack)) return nullptr;
    }
    return data_ + used;
}

void Window::append(const std::uint8_t* p, std::size_t n) {
    if (n > keep_ && pin_ >= total_) {
        // Only the newest keep_ bytes can matter, and nothing held before.
        total_ += n - keep_;
        p += n - keep_;
        n = keep_;
        base_ = pin_ = total_;
    }
    std::uint8_t* at = room(n);
    if (!at) return;
    std::memcpy(at, p, n);
    total_ += n;
}

void Window::copyOut(std::uint64_t from, std::uint8_t* dst, std::size_t n) const {
    if (n) std::memcpy(dst, data_ + (from - base_), n);
}

CodecStatus Window::emit(std::uint64_t from, std::size_t n, ByteSink& sink,
                         std::size_t piece) const {
    const std::uint8_t* p = data_ + (from - base_);
    while (n) {
        const std::size_t k = std::min(n, piece);
        const CodecStatus st = sink.write(p, k);
        if (st != CodecStatus::Ok) return st;
        p += k;
        n -= k;
    }
    return CodecStatus::Ok;
}

CodecStatus readModeRecord(BitReader& bits, ModeRecord& rec) {
    rec.mode = bits.read(kModeBits);
    if (rec.mode > kLastMode) return bits.failure(CodecStatus::Corrupt);
    if (rec.mode == kModeDelta) {
        rec.deltaDist = bits.read(kDeltaDistBits);
        rec.deltaLen = bits.read(kDeltaLenBits);
    } else if (rec.mode == kModeExe) {
        rec.exeParam = bits.read(kExeParamBits);
    }
    if (bits.overrun()) return bits.failure(CodecStatus::Truncated);
    return CodecStatus::Ok;
}

void Lz77::startEntry() {
    left_ = 0;
    for (auto& d : dist_) d = 0;
}

CodecStatus Lz77::readBlock(BitReader& bits) {
    CodecStatus st = readTable(bits, kMainSymbols, main_, kNoMainCode, mainEntry);
    if (st == CodecStatus::Ok)
        st = readTable(bits, kLengthSymbols, lengths_, kNoLengthCode, lengthEntry);
    if (st != CodecStatus::Ok) return st;
    left_ = bits.read(kBlockCountBits);
    if (left_ == 0) return bits.failure(CodecStatus::Corrupt);
    if (left_ >= kPairBlock && !main_.paired && !main_.degenerate) pairLiterals(main_, left_);
    return CodecStatus::Ok;
}

namespace {

// A step's output and symbols at most, for the margins of the fast gear.
constexpr std::uint64_t kStepOutput = 4 + kMaxMatch;
constexpr std::uint32_t kStepSymbols = 6;

// What a match needs besides the registers: the length table and the
// bounds of the history.
struct MatchLimits {
    LzView<std::uint16_t> lengths;
    const std::uint8_t* held;
    const std::uint8_t* start;  // of the run
    std::size_t keep;
    std::size_t safeRaw;  // distances below this are within the history
    std::uint64_t hardLeft;
    // The careful gear's copies end before this, their overshoot included
    // (the end of adopted memory, which has no slack).
    const std::uint8_t* writeEnd;
};

// The fast gear's bit count: only its low six bits are the count, so that
// a step takes an entry's whole value off it (the entry's low six bits are
// its shift count) without a mask; the bits above are whatever the
// subtractions left there.
constexpr unsigned kLooseMask = 63;

// A refill of BitRegs::refillFast for a loose count.
inline void refillLoose(BitRegs& b) {
    std::uint64_t w;
    std::memcpy(&w, b.pos, 8);
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    b.acc |= w >> (b.count & kLooseMask);
    b.pos += (~b.count >> 3) & 7;  // (63 - count) / 8
    b.count |= 56;
}

// A match after its main code (e) has been looked up; false when the
// stream is corrupt. CheckHard: the match may not end beyond the run's hard
// limit (the fast gear has left room for the longest). Loose: b.count is
// the fast gear's loose count. `matched` grows by the length less one.
template <bool CheckHard, bool Loose>
inline __attribute__((always_inline)) bool decodeMatch(std::uint64_t entry, BitRegs& b,
                                                       History& hist, std::uint8_t*& out,
                                                       std::size_t& matched, const MatchLimits& m) {
    // The code and the extra bits in one: the extra bits are the last of
    // them, and the entry's top half turns what was read into the raw
    // distance (a repeat's is of no account: it takes another slot). The
    // entries are their own shift counts (the shift takes the low six
    // bits), so that the lookups wait on no mask. A match's count is at
    // least 1: 64 - count is -count in six bits.
    const auto e = static_cast<std::uint32_t>(entry);
    const auto read = static_cast<std::uint32_t>(b.acc >> ((0u - e) & 63));
    hist.d[History::kNew] = read - static_cast<std::uint32_t>(entry >> kTakeShift);
    b.acc <<= e & 63;
    b.count -= Loose ? e : e & kShiftMask;
    const std::uint32_t raw = hist.take((e >> kSlotShift) & kSlotMask);
    const std::uint16_t le = m.lengths.lookup(b);
    b.acc <<= le & 63;
    b.count -= Loose ? le : le & kWidthMask;
    if (__builtin_expect(le & kNoLength, 0)) return false;
    const unsigned l = le >> kLengthShift;
    const std::size_t len = l + ((e >> kAdjustShift) & kAdjustMask);
    if (__builtin_expect(raw >= m.safeRaw, 0) &&
        (raw >= static_cast<std::size_t>(out - m.held) || raw >= m.keep))
        return false;
    if (CheckHard && len > m.hardLeft - static_cast<std::uint64_t>(out - m.start)) return false;
    if (CheckHard &&
        __builtin_expect(static_cast<std::size_t>(m.writeEnd - out) < len + kCopyOvershoot, 0)) {
        copyExact(out, std::size_t{raw} + 1, len);
    } else {
        copyMatch(out, std::size_t{raw} + 1, len);
    }
    out += len;
    matched += len - 1;
    return true;
}

enum class Stretch { Done, Special, Corrupt };

// The fast gear: n >= 1 steps without a check of the margins. A step is up
// to three lookups: up to three literal entries (one or two literals
// each), or up to two and then a match. Its first lookup takes the bits
// left from the step before (at least a code's worth), and the refill
// follows it, so that the refill's load and the lookup's load run side by
// side instead of one after the other; a match after two literal entries
// refills first, and a step of one literal entry and a long match refills
// after it. Special: a special entry was met (and not consumed). A
// function of its own, so that its registers are allocated for it alone.
UNACE_CLONED __attribute__((noinline)) Stretch fastGear(BitRegs& regs, std::uint8_t*& outRef,
                                                        std::uint32_t& leftRef, History& histRef,
                                                        std::uint64_t n,
                                                        LzView<std::uint64_t> mainTable,
                                                        const MatchLimits& limits) {
    // One refill covers a literal code and then a whole match (its code,
    // extra bits and length code), or three literal codes and the next
    // step's first lookup; a match alone leaves a code's worth for the next
    // step's first lookup. (A pair's codes fit the index: one code's worth.)
    static_assert(3 * kLz77CodeWidth + kMaxDistanceExtraBits <= BitReader::kRefillBits);
    static_assert(2 * kLz77CodeWidth + kMaxDistanceExtraBits + kLz77CodeWidth <=
                  BitReader::kRefillBits);
    static_assert(4 * kLz77CodeWidth <= BitReader::kRefillBits);
    // Locals: stores into the window are byte stores, which may alias
    // anything reached through a pointer.
    BitRegs b = regs;
    std::uint8_t* out = outRef;
    std::uint8_t* const out0 = out;
    // The symbols are counted at the end: a literal is a byte of output, a
    // match its length less this.
    std::size_t matched = 0;
    History hist = histRef;
    const MatchLimits m = limits;
    Stretch result = Stretch::Done;
    refillLoose(b);
    for (; n > 0; --n) {
        std::uint64_t entry = mainTable.lookup(b);
        refillLoose(b);
        auto e = static_cast<std::uint32_t>(entry);
        if (__builtin_expect(e >= kLiteral, 1)) {
            takeLiterals(b, out, e);
            entry = mainTable.lookup(b);
            e = static_cast<std::uint32_t>(entry);
            if (e >= kLiteral) {
                takeLiterals(b, out, e);
                entry = mainTable.lookup(b);
                e = static_cast<std::uint32_t>(entry);
                if (e >= kLiteral) {
                    takeLiterals(b, out, e);
                    continue;
                }
                // Two literal codes and a whole match may be more than a
                // refill holds.
                refillLoose(b);
            }
        }
        if (__builtin_expect(e & kSpecial, 0)) {
            result = Stretch::Special;
            break;
        }
        if (!decodeMatch<false, true>(entry, b, hist, out, matched, m)) {
            result = Stretch::Corrupt;
            break;
        }
        // A literal and the longest match leave fewer bits than a code.
        if (__builtin_expect((b.count & kLooseMask) < kLz77CodeWidth, 0)) refillLoose(b);
    }
    // The mask after the loop, where the compiler would otherwise work it
    // out on every way out of a step.
    unsigned count = b.count;
    asm("" : "+r"(count));
    b.count = count & kLooseMask;
    regs = b;
    outRef = out;
    leftRef -= static_cast<std::uint32_t>(static_cast<std::size_t>(out - out0) - matched);
    histRef = hist;
    return result;
}

}  // namespace

// The loop runs in two gears. The fast one (fastGear) takes as many steps
// as the margins allow without a check: input for that many refills before
// the end of what the reader holds, output for that many of the longest
// steps before the run's soft and hard limits, and main symbols for that
// many of the longest steps in the block. The careful one takes a single
// symbol with every check: refills through the reader, block headers,
// TYPECODE and invalid codes, the hard limit. The checks of the stream
// itself (a valid length code, a distance within the history) are made in
// both.
//
// On x86-64 the loops are built twice, for the baseline and for processors
// with BMI2 (shifts by a register without the count register: 7 to 8 %
// fewer instructions on text and binaries), and the better one is chosen
// at start-up (cpu.h).
UNACE_CLONED CodecStatus Lz77::run(BitReader& bits, Window& win, std::uint64_t soft,
                                   std::uint64_t hard, bool records, ModeRecord& rec,
                                   bool& gotRecord) {
    // Stretches shorter than this are left to the careful gear, which needs
    // no margins worked out; it takes this many symbols before looking again.
    constexpr std::uint64_t kMinStretch = 8;
    constexpr unsigned kCarefulSteps = 32;
    constexpr unsigned kSymbolBits = 2 * kLz77CodeWidth + kMaxDistanceExtraBits;

    gotRecord = false;
    const std::uint64_t pos0 = win.total();
    if (pos0 >= soft) return CodecStatus::Ok;
    // Room for everything the run writes: a step begins before soft.
    const auto roomFor = static_cast<std::size_t>(std::min(hard, soft - 1 + kStepOutput) - pos0);
    std::uint8_t* const start = win.room(roomFor);
    if (!start) return CodecStatus::NoMemory;
    const std::uint64_t softLeft = soft - pos0;
    const std::uint64_t hardLeft = hard - pos0;
    // Without the window's slack the fast gear stops short of the hard
    // limit by as much: its copies and literal pairs write past their end.
    const std::uint64_t fastLeft =
        hardLeft - std::min<std::uint64_t>(hardLeft, Window::kSlack - win.slack());

    // The reader's registers, the output pointer, the block count and the
    // distance history live in locals for the loop: stores into the window
    // are byte stores, which may alias any member, so members would be
    // reloaded after every literal.
    BitRegs b = bits.regs();
    std::uint8_t* out = start;
    LzView<std::uint64_t> mainTable = main_.view();
    std::uint32_t left = left_;
    History hist;
    std::memcpy(hist.d, dist_, sizeof dist_);
    CodecStatus st = CodecStatus::Ok;
    MatchLimits limits;
    limits.lengths = lengths_.view();
    limits.held = win.held();
    limits.start = start;
    limits.keep = win.capacity();
    // Distances within the history at the start of the run are good for
    // the whole run; only longer ones need the full test.
    limits.safeRaw = std::min(static_cast<std::size_t>(start - limits.held), limits.keep);
    limits.hardLeft = hardLeft;
    limits.writeEnd = start + roomFor + win.slack();

    for (;;) {
        const auto done = static_cast<std::uint64_t>(out - start);
        if (done >= softLeft) break;
        std::uint64_t n = 0;
        const std::ptrdiff_t in = bits.fastEnd() - b.pos;
        if (fastLeft >= done + kMinStretch * kStepOutput && in >= 8 &&
            left >= kMinStretch * kStepSymbols) {
            n = std::min((softLeft - done - 1) / kStepOutput + 1, (fastLeft - done) / kStepOutput);
            // A refill before the stretch and at most two a step.
            n = std::min<std::uint64_t>(
                n, static_cast<std::uint64_t>(in - 8) / (2 * BitReader::kRefillAdvance));
            n = std::min<std::uint64_t>(n, left / kStepSymbols);
            if (n < kMinStretch) n = 0;
        }
        if (n > 0) {
            const Stretch r = fastGear(b, out, left, hist, n, mainTable, limits);
            if (r == Stretch::Corrupt) {
                st = CodecStatus::Corrupt;
                goto end;
            }
            if (r == Stretch::Done) continue;
        }

        // The careful gear: single symbols, a few of them before the margins
        // are looked at again (near the end of an entry or of a block they
        // stay too narrow for the fast gear).
        for (unsigned c = 0; c < kCarefulSteps; ++c) {
            if (static_cast<std::uint64_t>(out - start) >= softLeft) goto end;
            if (__builtin_expect(left == 0, 0)) {
                bits.setRegs(b);
                st = readBlock(bits);
                b = bits.regs();
                left = left_;
                mainTable = main_.view();
                limits.lengths = lengths_.view();
                if (st != CodecStatus::Ok) goto end;
                break;
            }
            --left;
            if (b.count < kSymbolBits) bits.refill(b);
            const std::uint64_t entry = mainTable.lookup(b);
            const auto e = static_cast<std::uint32_t>(entry);
            if (e >= kLiteral) {
                b.skip((e >> kFirstWidthShift) & kWidthMask);
                *out++ = static_cast<std::uint8_t>(e >> kByteShift);
                continue;
            }
            if (e & kSpecial) {
                b.skip(e & kWidthMask);
                if (((e >> kSymbolShift) & kEntrySymbolMask) == kSymTypeCode && records) {
                    bits.setRegs(b);
                    st = readModeRecord(bits, rec);
                    b = bits.regs();
                    if (st == CodecStatus::Ok) gotRecord = true;
                    goto end;
                }
                st = CodecStatus::Corrupt;
                goto end;
            }
            std::size_t matched = 0;
            if (!decodeMatch<true, false>(entry, b, hist, out, matched, limits)) {
                st = CodecStatus::Corrupt;
                goto end;
            }
        }
    }
end:
    bits.setRegs(b);
    left_ = left;
    std::memcpy(dist_, hist.d, sizeof dist_);
    if (st == CodecStatus::Corrupt) st = bits.failure(st);
    win.setTotal(pos0 + static_cast<std::uint64_t>(out - start));
    return st;
}

}  // namespace unace
