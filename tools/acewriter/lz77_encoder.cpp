// lz77_encoder.cpp - symbol coding, block tables and the parse.
#include "acewriter/lz77_encoder.h"

#include "acewriter/acewriter.h"
#include "acewriter/huffman.h"
#include "alphabet.h"

#include <algorithm>
#include <bit>

namespace acewriter {
namespace {

using namespace unace;  // the alphabet's names (alphabet.h)

constexpr unsigned kMaxWidth = kLz77CodeWidth;
// A full block must still fit its symbol count field, which has 15 bits: 8192 is below 32768.
constexpr std::size_t kBlockSymbols = 8192;
constexpr std::uint16_t kTypeCode = kSymTypeCode;

}  // namespace

// Only DELTA and EXE carry parameters; for any other mode the record is the mode number alone, so
// the remaining fields of record are ignored.
void writeModeRecord(BitWriter& bits, const ModeRecord& record) {
    bits.put(record.mode, unace::kModeBits);
    if (record.mode == unace::kModeDelta) {
        bits.put(record.deltaDistance, unace::kDeltaDistBits);
        bits.put(record.deltaLength, unace::kDeltaLenBits);
    } else if (record.mode == unace::kModeExe) {
        bits.put(record.exeParam, unace::kExeParamBits);
    }
}

int DistanceHistory::find(std::uint32_t r) const {
    for (int k = 0; k < 4; ++k)
        if (raw[k] == r) return k;
    return -1;
}

// Moves r to the front and shifts down only the slots ahead of its old place. From {5, 9, 2, 7},
// use(2) gives {2, 5, 9, 7}, while use(4) gives {4, 5, 9, 2}.
void DistanceHistory::use(std::uint32_t r) {
    int k = find(r);
    if (k < 0) k = 3;  // a new distance drops the oldest
    for (; k > 0; --k) raw[k] = raw[k - 1];
    raw[0] = r;
}

void SymbolWriter::push(const Sym& s) {
    syms_.push_back(s);
    if (syms_.size() == kBlockSymbols) endBlock();
}

void SymbolWriter::literal(std::uint8_t b) { push({b, 0, 0, 0, -1}); }

void SymbolWriter::match(std::uint32_t distance, std::uint32_t length) {
    const std::uint32_t raw = distance - 1;
    const int k = hist_.find(raw);
    if (k >= 0) {
        // The length symbol counts from the shortest length allowed for the kind of distance. In
        // the two newest slots 257 becomes 255, the most lengthSym can hold; a length below minLen
        // would wrap round.
        const std::uint32_t minLen = k <= 1 ? 2 : 3;
        hist_.use(raw);
        push({static_cast<std::uint16_t>(kSymRepeat + k), 0,
              static_cast<std::uint8_t>(length - minLen), 0, -1});
        return;
    }
    // The symbol gives the bit width of raw, so the top bit is implied and only the bits below it
    // are sent. Raw 100 has n = 7: symbol 267, then 100 - 64 = 36 in 6 bits. Raw 0 and 1 need no
    // extra bits.
    const unsigned n = static_cast<unsigned>(std::bit_width(raw));
    const std::uint32_t minLen = raw <= kShortDistanceMax ? 2 : raw <= kMiddleDistanceMax ? 3 : 4;
    Sym s{static_cast<std::uint16_t>(kSymNewDistance + n), 0,
          static_cast<std::uint8_t>(length - minLen), 0, -1};
    if (n >= 2) {
        s.extraBits = static_cast<std::uint8_t>(n - 1);
        s.extra = raw - (1u << (n - 1));
    }
    hist_.use(raw);
    push(s);
}

void SymbolWriter::record(const ModeRecord& r) {
    // Stored before push(), because push() may fill the block and write it at once, looking the
    // record up by its index.
    records_.push_back(r);
    push({kTypeCode, 0, 0, 0, static_cast<std::int32_t>(records_.size() - 1)});
}

void SymbolWriter::add(const Token& t) {
    switch (t.kind) {
    case Token::Kind::Literal: literal(t.literal); break;
    case Token::Kind::Match: match(t.distance, t.length); break;
    case Token::Kind::Record: record(t.record); break;
    }
}

// Works in two passes, since the tables precede the symbols and need the frequencies of the whole
// block. The distance history is not reset here and carries into the next block.
void SymbolWriter::endBlock() {
    if (syms_.empty()) return;
    std::vector<std::uint32_t> mainFreq(kMainSymbols, 0), lenFreq(kLengthSymbols, 0);
    for (const auto& s : syms_) {
        ++mainFreq[s.main];
        if (s.main >= kSymRepeat && s.main < kTypeCode) ++lenFreq[s.lengthSym];
    }
    const CodeBook mainCodes = writeTableFor(bits_, mainFreq, kMaxWidth);
    const CodeBook lenCodes = writeTableFor(bits_, lenFreq, kMaxWidth);
    bits_.put(static_cast<std::uint32_t>(syms_.size()), kBlockCountBits);
    for (const auto& s : syms_) {
        mainCodes.put(bits_, s.main);
        if (s.main == kTypeCode) {
            writeModeRecord(bits_, records_[static_cast<std::size_t>(s.record)]);
        } else if (s.main >= kSymRepeat) {
            // The extra distance bits come between the main symbol and the length symbol; with
            // extraBits 0 nothing is written.
            bits_.put(s.extra, s.extraBits);
            lenCodes.put(bits_, s.lengthSym);
        }
    }
    syms_.clear();
    records_.clear();
}

void parse(const std::uint8_t* buf, std::size_t begin, std::size_t end, MatchFinder& finder,
           Level level, DistanceHistory& hist, SymbolWriter& out) {
    // Best candidate at pos: the hash chains, or a repeated distance when it
    // is nearly as long (it costs no extra bits).
    auto candidate = [&](std::size_t pos) {
        Match m = finder.find(pos, end);
        for (int k = 0; k < 4; ++k) {
            const std::uint32_t d = hist.raw[k] + 1;
            if (d > pos || d > finder.maxDistance()) continue;
            const std::uint32_t len = finder.matchLength(pos, d, end);
            // The newest slot that qualifies wins, even if an older one is longer. Against a found
            // match of 10 bytes, a repeat of 9 is taken and one of 8 is not.
            if (len >= kMinMatch && len + 1 >= m.length) {
                m = {len, d};
                break;
            }
        }
        return m;
    };
    std::size_t pos = begin;
    while (pos < end) {
        Match m = candidate(pos);
        if (m.length < kMinMatch) {
            out.literal(buf[pos]);
            ++pos;
            continue;
        }
        if (level == Level::Best) {
            // Rough price in bits: a repeated distance is cheap, a new one
            // costs its extra bits; a literal about six.
            auto gain = [&](const Match& x) {
                const int dist = hist.find(x.distance - 1) >= 0
                                     ? 2
                                     : 4 + static_cast<int>(std::bit_width(x.distance - 1));
                return 6 * static_cast<int>(x.length) - dist;
            };
            while (pos + 1 < end && m.length < kMaxMatch) {
                const Match next = candidate(pos + 1);
                // Waiting costs a literal, hence the 6. With new 10-bit raw distances, length 4
                // gains 24 - 14 = 10; length 5 one byte later gains 16, less 6 is 10, so the
                // current match stays. Length 6 would win.
                if (next.length < kMinMatch || gain(next) - 6 <= gain(m)) break;
                out.literal(buf[pos]);
                ++pos;
                m = next;
            }
        }
        out.match(m.distance, m.length);
        // Must follow each match to keep hist in step with the writer's own history. Otherwise a
        // 3-byte repeat chosen here could be a new, far distance there, below its minimum length.
        hist.use(m.distance - 1);
        pos += m.length;
        // Enters the positions the match skipped, so that the next find() meets its rule that pos
        // is inserted or next in line.
        finder.insertUpTo(pos);
    }
}

}  // namespace acewriter
