// pic.cpp - the PIC sub-mode.
#include "pic.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

namespace unace {
namespace {

// Rebuilds rows of interleaved byte planes from prediction errors. start() reads the geometry and
// has to succeed before run(), which takes one flag bit per row, lets decodeRow() fill cur_,
// appends that row to the window and swaps it with prev_. Each byte is thus predicted from the row
// above and from bytes already decoded in its own row. The contexts adapt with every byte and last
// until the next start(), so decoding order cannot change.
constexpr unsigned kMaxResidual = 255;

// q(d) for d in -255..255, stored at d + 255.
constexpr std::array<int, 511> makeQ() {
    std::array<int, 511> q{};
    for (int d = -255; d <= 255; ++d) {
        const int a = d < 0 ? -d : d;
        // The steps are 0, 1..2, 3..6, 7..20 and above 20, so q(-5) is -2.
        const int m = a == 0 ? 0 : a <= 2 ? 1 : a <= 6 ? 2 : a <= 20 ? 3 : 4;
        q[static_cast<std::size_t>(d + 255)] = d < 0 ? -m : m;
    }
    return q;
}
constexpr std::array<int, 511> kQ = makeQ();

// Cost of an error byte: bit length of the error folded to non-negative.
constexpr std::array<int, 256> makeCost() {
    std::array<int, 256> t{};
    for (int u = 0; u < 256; ++u) {
        const int s = u < 128 ? u : u - 256;
        // The folding ranks 0, -1, 1, -2 as 0, 1, 2, 3: byte 255 (-1) costs 1 bit, byte 128 (-128)
        // costs 8.
        t[static_cast<std::size_t>(u)] =
            s >= 0 ? static_cast<int>(std::bit_width(static_cast<unsigned>(2 * s)))
                   : static_cast<int>(std::bit_width(static_cast<unsigned>(-2 * s - 1)));
    }
    return t;
}
constexpr std::array<int, 256> kCost = makeCost();

inline int q(int d) { return kQ[static_cast<std::size_t>(d + 255)]; }
inline int ubyte(int v) { return static_cast<std::uint8_t>(v); }

// Golomb-Rice code with parameter k; false when the value exceeds `limit`.
bool rice(BitReader& bits, unsigned k, unsigned limit, unsigned& v) {
    // The low k bits come first, then a one bit for each further 2^k and a closing zero: k = 2,
    // low bits 3, then 1, 1, 0 give 3 + 4 + 4 = 11. Testing the limit inside the loop stops an
    // endless row of ones.
    v = bits.read(k);
    while (bits.bit()) {
        v += 1u << k;
        if (v > limit) return false;
    }
    return v <= limit;
}

}  // namespace

CodecStatus Pic::start(BitReader& bits) {
    unsigned width = 0;
    unsigned planes = 0;
    if (!rice(bits, 12, kMaxWidth, width) || !rice(bits, 2, kMaxPlanes, planes) || width == 0 ||
        planes == 0)
        return bits.failure(CodecStatus::Corrupt);
    width_ = width;
    planes_ = planes;
    // decodeRow() reads from index -1 up to width - 1 + planes, hence the extra bytes on both
    // sides.
    prev_.assign(width + planes + 1, 0);
    cur_.assign(width + planes + 1, 0);
    for (auto& set : ctx_)
        for (auto& c : set) c = Context{0, 0, 4, {0, 0, 0, 0}};
    return CodecStatus::Ok;
}

CodecStatus Pic::decodeRow(BitReader& bits) {
    // Index -1 of both rows exists and stays zero.
    const std::uint8_t* prev = prev_.data() + 1;
    std::uint8_t* cur = cur_.data() + 1;
    std::fill(cur_.begin(), cur_.end(), std::uint8_t{0});
    const int width = static_cast<int>(width_);
    const int planes = static_cast<int>(planes_);
    // Planes are decoded one after another, so cur[col - 1], a byte of plane p - 1, is final when
    // plane p needs it.
    for (int p = 0; p < planes; ++p) {
        const unsigned kind = p == 0 ? 0 : bits.read(2);
        if (kind == 3) return bits.failure(CodecStatus::Corrupt);
        Context* set = ctx_[p == 0 ? 0 : 1];
        // Maps a byte of the previous row to the domain this plane is coded in: raw, or the
        // difference to its left neighbour (whole or 11/16 of it) centred on 128.
        auto t = [kind](int here, int ref) {
            if (kind == 0) return here;
            if (kind == 1) return ubyte(here - ref + 128);
            return ubyte(here - ((ref * 11) >> 4) + 128);
        };
        int a = kind == 0 ? 0 : 128;
        int b = a;
        int c = a;
        int x = a;
        int d = t(prev[p], prev[p - 1]);
        for (int col = p; col < width; col += planes) {
            // The neighbours roll along: a is above, b left, c above left and d above right, all
            // in the plane's domain.
            c = a;
            a = d;
            b = x;
            d = t(prev[col + planes], prev[col + planes - 1]);
            // Each q is in -4..4, so the sum is in -364..364 and its absolute value fits the 365
            // contexts. Gradients 5, -1, 0 give 162 - 9 + 0 = 153.
            Context& ctx = set[std::abs(81 * q(d - a) + 9 * q(a - c) + q(c - b))];
            ++ctx.used;
            // used was just raised, so the division is never by zero. A fresh context has 4 / 1,
            // which makes k = 3.
            const unsigned k =
                static_cast<unsigned>(std::bit_width(static_cast<unsigned>(ctx.avg / ctx.used)));
            unsigned m = 0;
            if (!rice(bits, k, kMaxResidual, m)) return bits.failure(CodecStatus::Corrupt);
            const int e = (m & 1) ? -static_cast<int>(m >> 1) - 1 : static_cast<int>(m >> 1);
            const int pred[4] = {a, b, (a + b) >> 1, ubyte(a + b - c)};
            x = ubyte(pred[ctx.pred] + e);
            int best = 0;
            bool halve = false;
            // All four predictors are scored, not just the one used, and the cheapest serves this
            // context next time. On a tie the lower index wins.
            for (int i = 0; i < 4; ++i) {
                ctx.err[i] += kCost[static_cast<std::size_t>(ubyte(x - pred[i]))];
                if (ctx.err[i] < ctx.err[best]) best = i;
                if (ctx.err[i] > 127) halve = true;
            }
            ctx.pred = best;
            if (halve)
                for (int& v : ctx.err) v >>= 1;
            ctx.avg += std::abs(e);
            // Halving both keeps the mean but lets newer errors weigh more.
            if (ctx.used == 128) {
                ctx.used = 64;
                ctx.avg >>= 1;
            }
            // Undoes t() modulo 256. For kind 2 with 160 on the left, 160 * 11 >> 4 is 110, so x =
            // 130 gives 112.
            if (kind == 0) cur[col] = static_cast<std::uint8_t>(x);
            else if (kind == 1) cur[col] = static_cast<std::uint8_t>(x + cur[col - 1] - 128);
            else cur[col] = static_cast<std::uint8_t>(x + ((cur[col - 1] * 11) >> 4) - 128);
        }
    }
    return CodecStatus::Ok;
}

CodecStatus Pic::run(BitReader& bits, Window& win, std::uint64_t soft, std::uint64_t hard,
                     ModeRecord& rec, bool& gotRecord) {
    gotRecord = false;
    while (win.total() < soft) {
        if (!bits.bit()) {
            const CodecStatus st = readModeRecord(bits, rec);
            if (st == CodecStatus::Ok) gotRecord = true;
            return st;
        }
        const CodecStatus st = decodeRow(bits);
        if (st != CodecStatus::Ok) return st;
        // soft must not exceed hard, or this subtraction could wrap.
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(width_, hard - win.total()));
        win.append(cur_.data() + 1, n);
        std::swap(prev_, cur_);
    }
    return CodecStatus::Ok;
}

}  // namespace unace
