// sound_mode.cpp - the reader's predictor run forwards, then the symbols.
#include "acewriter/sound_mode.h"

#include "acewriter/huffman.h"
#include "alphabet.h"

#include <array>
#include <cstdlib>
#include <vector>

namespace acewriter {
namespace {

// Codes interleaved sound bytes as prediction errors, Huffman-coded in blocks. encodeSound() first
// runs one Predictor per channel over the data to get folded errors, then turns these into
// symbols, with a Coder per channel tracking zero runs and the choice of table, and last writes
// blocks of code tables, a symbol count and the symbols. The predictors learn only from bytes
// already coded, so a reader can repeat their steps; a change to their arithmetic or tie-breaking
// would make the two disagree.
constexpr unsigned kMaxWidth = unace::kSoundCodeWidth;
constexpr std::size_t kSymbols = unace::kSoundSymbols;
constexpr std::size_t kBlockSymbols = (1u << unace::kBlockCountBits) - 1;
constexpr unsigned kRecordSymbol = unace::kSoundSymRecord;
constexpr unsigned kMaxRun = 32;

constexpr std::uint8_t kChannel[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 0, 2}, {1, 0, 2, 0}};
constexpr unsigned kChannels[4] = {1, 2, 3, 3};

int sbyte(int x) { return static_cast<std::int8_t>(static_cast<std::uint8_t>(x)); }
int ubyte(int x) { return static_cast<std::uint8_t>(x); }

// Bit length of a signed byte's magnitude, used as the rough cost of an error: 5 and 251 (-5) both
// give 3, 128 gives 8, 0 stays 0.
constexpr std::array<std::uint8_t, 256> makeQ() {
    std::array<std::uint8_t, 256> q{};
    for (int i = 1; i <= 128; ++i) {
        std::uint8_t n = 0;
        for (int x = i; x; x >>= 1) ++n;
        q[static_cast<std::size_t>(i)] = n;
        q[static_cast<std::size_t>(256 - i)] = n;
    }
    return q;
}
constexpr std::array<std::uint8_t, 256> kQ = makeQ();

// One channel's predictor; the same arithmetic as the reader's.
struct Predictor {
    int last = 0, lastDelta = 0, byteCount = 0;
    int pdc[2] = {0, 0}, lastPdc[2] = {0, 0};
    int difcnt[4] = {0, 0, 0, 0}, coef[4] = {0, 0, 0, 0};
    unsigned dif[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};

    int predicted() const {
        const int sum = 8 * last + coef[0] * difcnt[0] + coef[1] * difcnt[1] + coef[2] * difcnt[2] +
                        coef[3] * difcnt[3];
        return ubyte(sum >> 3);
    }
    // Falls back to the last byte while the predictor's recent cost, pdc[0], exceeds that of
    // simply repeating it, pdc[1].
    int base() const { return pdc[0] > pdc[1] ? ubyte(last) : predicted(); }

    void adapt(int x) {
        ++byteCount;
        const int pd = sbyte(predicted() - x) * 8;
        for (int i = 0; i < 4; ++i) {
            // Scaled by 8, the error shifts by difcnt[i] when coef[i] changes by one, so these
            // sums tell how a step down (even index) or up (odd) would have done; dif[8] stands
            // for no change.
            dif[2 * i] += static_cast<unsigned>(std::abs(pd - difcnt[i]));
            dif[2 * i + 1] += static_cast<unsigned>(std::abs(pd + difcnt[i]));
        }
        dif[8] += static_cast<unsigned>(std::abs(pd));
        lastDelta = sbyte(x - last);
        pdc[0] += kQ[static_cast<std::size_t>(ubyte(pd / 8))];
        pdc[1] += kQ[static_cast<std::size_t>(ubyte(last - x))];
        last = x;
        if (byteCount % 32 == 0) {
            int best = 0;
            unsigned bestv = 0xFFFF;
            // Counting down with <= lets the lowest index win a tie, so equal sums, as in silence,
            // still pick a step down of coef[0].
            for (int i = 8; i >= 0; --i) {
                if (dif[i] <= bestv) {
                    bestv = dif[i];
                    best = i;
                }
                dif[i] = 0;
            }
            if (best != 8) {
                const int j = best >> 1;
                if (best % 2 == 0) {
                    if (coef[j] >= -16) --coef[j];
                } else {
                    if (coef[j] <= 16) ++coef[j];
                }
            }
            if (byteCount % 256 == 0)
                for (int i = 0; i < 2; ++i) {
                    // Leaves the cost of the last 256 bytes: 300 from the block before plus 250
                    // new is 550, less 300 is 250.
                    pdc[i] -= lastPdc[i];
                    lastPdc[i] = pdc[i];
                }
        }
        difcnt[3] = difcnt[2];
        difcnt[2] = difcnt[1];
        // Needs the old difcnt[0], so it comes before that is replaced.
        difcnt[1] = lastDelta - difcnt[0];
        difcnt[0] = lastDelta;
    }
};

// The symbol side of a channel: zero-run state and the model choice.
struct Coder {
    int state = 0;  // 0 normal, 1 after a run, 2 inside a run
    unsigned runLeft = 0;
    int adaptCnt = 0;
    int adaptUse = 0;
};

struct Sym {
    std::uint16_t table;
    std::uint16_t sym;
};

}  // namespace

void encodeSound(BitWriter& bits, const std::uint8_t* data, std::size_t n, unsigned mode,
                 const ModeRecord* next) {
    const unsigned v = mode - 3;
    const unsigned channels = kChannels[v];

    // Errors as the reader will see them, channel by channel.
    std::vector<std::uint16_t> err(n);
    std::array<std::vector<std::size_t>, 3> order;  // positions of each channel
    {
        std::array<Predictor, 3> pred;
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned c = kChannel[v][i % 4];
            Predictor& p = pred[c];
            const int e = ubyte(data[i] - p.base());
            // Folds the sign so that small errors get small numbers: 0, 1, -1 and -2 (bytes 0, 1,
            // 255, 254) become 0, 2, 1 and 3.
            err[i] = static_cast<std::uint16_t>(e <= 127 ? 2 * e : 2 * (255 - e) + 1);
            p.adapt(sbyte(data[i]));
            order[c].push_back(i);
        }
    }

    std::vector<Sym> syms;
    std::array<Coder, 3> coder;
    std::array<std::size_t, 3> index{};  // next position of each channel in order[c]
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned c = kChannel[v][i % 4];
        Coder& k = coder[c];
        const std::size_t at = index[c]++;
        if (k.state == 2) {
            if (--k.runLeft == 0) k.state = 1;
            continue;
        }
        if (k.state == 1) {
            // The error after a run goes out without the offset of 32, in the channel's third
            // table. It is 0 only where the run was cut at kMaxRun: 40 zeros become 31, 0 and 6
            // (32 + 1 + 7 bytes).
            syms.push_back({static_cast<std::uint16_t>(3 * c + 2), err[i]});
            k.state = 0;
            continue;
        }
        const auto table = static_cast<std::uint16_t>(3 * c + static_cast<unsigned>(k.adaptUse));
        if (err[i] == 0) {
            unsigned run = 0;
            while (run < kMaxRun && at + run < order[c].size() && err[order[c][at + run]] == 0)
                ++run;
            if (run >= 2) {
                syms.push_back({table, static_cast<std::uint16_t>(run - 1)});
                k.state = 2;
                k.runLeft = run - 1;
                continue;
            }
        }
        // Symbols 1 to 31 mean runs of 2 to 32 zeros, so errors start at 32, which is a lone zero.
        syms.push_back({table, static_cast<std::uint16_t>(err[i] + 32)});
        k.adaptCnt = ((k.adaptCnt * 7) >> 3) + err[i];
        // From 0, a steady error of 6 settles at 41 and selects table 1; a steady 5 stops at 33
        // and keeps table 0.
        k.adaptUse = k.adaptCnt > 40 ? 1 : 0;
    }
    if (next) {
        const unsigned c = kChannel[v][n % 4];
        const Coder& k = coder[c];
        // Runs are bounded by the channel's own positions, so none is still open (state 2) here.
        const unsigned model = k.state == 1 ? 2u : static_cast<unsigned>(k.adaptUse);
        syms.push_back({static_cast<std::uint16_t>(3 * c + model), kRecordSymbol});
    }

    for (std::size_t start = 0; start < syms.size(); start += kBlockSymbols) {
        const std::size_t end = std::min(syms.size(), start + kBlockSymbols);
        std::vector<std::vector<std::uint32_t>> freq(3 * channels,
                                                     std::vector<std::uint32_t>(kSymbols, 0));
        for (std::size_t s = start; s < end; ++s) ++freq[syms[s].table][syms[s].sym];
        std::vector<CodeBook> books;
        for (auto& f : freq) books.push_back(writeTableFor(bits, f, kMaxWidth));
        bits.put(static_cast<std::uint32_t>(end - start), unace::kBlockCountBits);
        for (std::size_t s = start; s < end; ++s) books[syms[s].table].put(bits, syms[s].sym);
    }
    if (next) writeModeRecord(bits, *next);
}

}  // namespace acewriter
