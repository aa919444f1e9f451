// pic_mode.cpp - the reader's image model run forwards.
#include "acewriter/pic_mode.h"

#include <array>
#include <bit>
#include <cstdlib>
#include <vector>

namespace acewriter {
namespace {

// Codes image rows as Golomb-Rice residuals against four simple predictors. codePlane() walks one
// plane of a row, picks a Context from the neighbouring gradients and lets that context choose
// both the predictor and the Rice parameter, then updates it with the result. encodePic() drives
// it row by row and, for planes after the first, runs it without output for each of three
// transforms before it writes the cheapest. The contexts carry over from row to row, so rows must
// be coded in order.
constexpr int kContexts = 365;

int ubyte(int x) { return static_cast<std::uint8_t>(x); }
int sbyte(int x) { return static_cast<std::int8_t>(static_cast<std::uint8_t>(x)); }

int quantise(int d) {
    const int a = std::abs(d);
    const int q = a == 0 ? 0 : a <= 2 ? 1 : a <= 6 ? 2 : a <= 20 ? 3 : 4;
    return d < 0 ? -q : q;
}

// Bits needed for an error once its sign is folded in: 0 needs 0, -1 folds to 1 and needs 1, 2
// folds to 4 and needs 3.
constexpr std::array<std::uint8_t, 256> makeDbw() {
    std::array<std::uint8_t, 256> t{};
    for (int u = 0; u < 256; ++u) {
        const int s = u < 128 ? u : u - 256;
        unsigned x = s >= 0 ? static_cast<unsigned>(2 * s) : static_cast<unsigned>(-2 * s - 1);
        std::uint8_t n = 0;
        for (; x; x >>= 1) ++n;
        t[static_cast<std::size_t>(u)] = n;
    }
    return t;
}
constexpr std::array<std::uint8_t, 256> kDbw = makeDbw();

// avg is a running sum of absolute errors, not a mean; the division by used comes later. err
// scores each predictor, and pred is the index of the best so far.
struct Context {
    int used = 0, pred = 0, avg = 4;
    int err[4] = {0, 0, 0, 0};
};
using ContextSet = std::vector<Context>;

// The low k bits go first, then the quotient in ones and a closing zero: v = 13 with k = 2 gives
// 01, then 1110, and costs 6 bits. A null writer only adds up the cost.
void putRice(BitWriter* bits, unsigned k, unsigned v, std::uint64_t& cost) {
    cost += k + (v >> k) + 1;
    if (!bits) return;
    bits->put(v & ((1u << k) - 1u), k);
    for (unsigned q = v >> k; q > 0; --q) bits->putBit(true);
    bits->putBit(false);
}

// Differences are centred on 128 and wrap to a byte: here 100 and ref 90 give 138 for kind 1, and
// 100 - 61 + 128 = 167 for kind 2.
int transform(int kind, int here, int ref) {
    if (kind == 0) return here;
    if (kind == 1) return ubyte(here - ref + 128);
    return ubyte(here - ((ref * 11) >> 4) + 128);
}

// Codes plane p of one row (or only counts its bits when bits is null).
std::uint64_t codePlane(BitWriter* bits, ContextSet& set, int kind, unsigned p, unsigned width,
                        unsigned planes, const std::vector<int>& prev,
                        const std::vector<int>& cur) {
    std::uint64_t cost = 0;
    const int start = kind == 0 ? 0 : 128;
    int A = start, B = start, C = start, X = start;
    int D = transform(kind, prev[p], p == 0 ? 0 : prev[p - 1]);
    // A is the pixel above, B the one to the left, C above left and D above right; each step
    // slides them along by one pixel.
    for (unsigned col = p; col < width; col += planes) {
        C = A;
        A = D;
        B = X;
        D = transform(kind, prev[col + planes], prev[col + planes - 1]);
        // Each gradient is -4 to 4, so the sum stays within 364 either way; dropping the sign lets
        // mirrored gradients share a context.
        Context& ctx = set[static_cast<std::size_t>(
            std::abs(81 * quantise(D - A) + 9 * quantise(A - C) + quantise(C - B)))];
        ++ctx.used;
        const unsigned k =
            static_cast<unsigned>(std::bit_width(static_cast<unsigned>(ctx.avg / ctx.used)));
        const int target = transform(kind, cur[col], col == 0 ? 0 : cur[col - 1]);
        const int P[4] = {A, B, (A + B) >> 1, ubyte(A + B - C)};
        const int e = sbyte(target - P[ctx.pred]);
        const unsigned m =
            e >= 0 ? static_cast<unsigned>(2 * e) : static_cast<unsigned>(-2 * e - 1);
        putRice(bits, k, m, cost);
        // Undoes the wrapped error, so X equals target again and becomes the next B.
        X = ubyte(P[ctx.pred] + e);
        int best = 0;
        // All four predictors are charged for this pixel, not just the one used; the cheapest
        // serves this context next time.
        for (int i = 0; i < 4; ++i) {
            ctx.err[i] += kDbw[static_cast<std::size_t>(ubyte(X - P[i]))];
            if (ctx.err[i] < ctx.err[best]) best = i;
        }
        ctx.pred = best;
        if (ctx.err[0] > 127 || ctx.err[1] > 127 || ctx.err[2] > 127 || ctx.err[3] > 127)
            for (int& x : ctx.err) x >>= 1;
        ctx.avg += std::abs(e);
        // Halving both keeps their ratio but lets newer errors weigh more.
        if (ctx.used == 128) {
            ctx.used = 64;
            ctx.avg >>= 1;
        }
    }
    return cost;
}

}  // namespace

void encodePic(BitWriter& bits, const std::uint8_t* data, std::size_t n, unsigned width,
               unsigned planes, const ModeRecord* next) {
    std::uint64_t unused = 0;
    putRice(&bits, 12, width, unused);
    putRice(&bits, 2, planes, unused);
    std::array<ContextSet, 2> sets = {ContextSet(kContexts), ContextSet(kContexts)};
    // The spare pixel at the end stays zero and is read as above right in the last column.
    std::vector<int> prev(width + planes, 0), cur(width + planes, 0);
    for (std::size_t row = 0; row + width <= n; row += width) {
        bits.putBit(true);
        for (unsigned i = 0; i < width; ++i) cur[i] = data[row + i];
        for (unsigned p = 0; p < planes; ++p) {
            if (p == 0) {
                codePlane(&bits, sets[0], 0, 0, width, planes, prev, cur);
                continue;
            }
            int bestKind = 0;
            std::uint64_t bestCost = ~std::uint64_t{0};
            for (int kind = 0; kind < 3; ++kind) {
                // The trial runs on a copy, because codePlane() changes the contexts and only the
                // chosen kind may do so.
                ContextSet trial = sets[1];
                const std::uint64_t c =
                    codePlane(nullptr, trial, kind, p, width, planes, prev, cur);
                if (c < bestCost) {
                    bestCost = c;
                    bestKind = kind;
                }
            }
            bits.put(static_cast<std::uint32_t>(bestKind), 2);
            codePlane(&bits, sets[1], bestKind, p, width, planes, prev, cur);
        }
        prev.swap(cur);
        std::fill(cur.begin(), cur.end(), 0);
    }
    if (next) {
        bits.putBit(false);
        writeModeRecord(bits, *next);
    }
}

}  // namespace acewriter
