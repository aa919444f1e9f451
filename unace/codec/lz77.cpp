// lz77.cpp - LZ77 symbols, the window and the match copy.
#include "lz77.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace unace {
namespace {

inline void copy8(std::uint8_t* d, const std::uint8_t* s) {
    std::uint64_t v;
    std::memcpy(&v, s, 8);
    std::memcpy(d, &v, 8);
}

inline void copy4(std::uint8_t* d, const std::uint8_t* s) {
    std::uint32_t v;
    std::memcpy(&v, s, 4);
    std::memcpy(d, &v, 4);
}

// Appends len bytes, each the byte dist positions before it, exactly as a
// byte-by-byte copy would (dist < len repeats a pattern). Never writes
// outside [pos, pos + len): the oldest history must survive.
inline void copyMatch(std::uint8_t* w, std::size_t mask, std::uint64_t pos, std::size_t dist,
                      std::size_t len) {
    const std::size_t cap = mask + 1;
    const std::size_t d = static_cast<std::size_t>(pos) & mask;
    const std::size_t s = static_cast<std::size_t>(pos - dist) & mask;
    if (d + len <= cap && s + len <= cap) {
        std::uint8_t* dp = w + d;
        const std::uint8_t* sp = w + s;
        // Neither end wraps, so source and destination lie dist apart, or
        // cap - dist when the source is the older lap of the ring.
        if (dist >= 8 && dist <= cap - 8) {
            // Chunks of 8 read nothing an earlier chunk of this copy wrote
            // too late; the last chunk overlaps the one before it.
            if (len >= 8) {
                std::size_t i = 0;
                for (; i + 8 <= len; i += 8) copy8(dp + i, sp + i);
                if (i < len) copy8(dp + len - 8, sp + len - 8);
                return;
            }
            if (len >= 4) {
                copy4(dp, sp);
                copy4(dp + len - 4, sp + len - 4);
                return;
            }
        } else if (dist == 1) {
            std::memset(dp, *sp, len);
            return;
        }
        for (std::size_t i = 0; i < len; ++i) dp[i] = sp[i];
        return;
    }
    for (std::size_t i = 0; i < len; ++i) w[(pos + i) & mask] = w[(pos + i - dist) & mask];
}

}  // namespace

bool Window::reserve(std::size_t size) {
    std::size_t want = 1;
    while (want < size) want <<= 1;
    if (want <= cap_) return true;
    std::unique_ptr<std::uint8_t[]> grown(new (std::nothrow) std::uint8_t[want]);
    if (!grown) return false;
    const std::uint64_t keep = history();
    for (std::uint64_t p = total_ - keep; p < total_;) {
        const std::size_t from = static_cast<std::size_t>(p) & (cap_ - 1);
        const std::size_t to = static_cast<std::size_t>(p) & (want - 1);
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>({cap_ - from, want - to, total_ - p}));
        std::memcpy(grown.get() + to, buf_.get() + from, n);
        p += n;
    }
    buf_ = std::move(grown);
    cap_ = want;
    return true;
}

void Window::append(const std::uint8_t* p, std::size_t n) {
    if (n > cap_) {  // only the newest cap_ bytes can matter
        total_ += n - cap_;
        p += n - cap_;
        n = cap_;
    }
    while (n) {
        const std::size_t at = static_cast<std::size_t>(total_) & (cap_ - 1);
        const std::size_t k = std::min(n, cap_ - at);
        std::memcpy(buf_.get() + at, p, k);
        p += k;
        n -= k;
        total_ += k;
    }
}

void Window::copyOut(std::uint64_t from, std::uint8_t* dst, std::size_t n) const {
    while (n) {
        const std::size_t at = static_cast<std::size_t>(from) & (cap_ - 1);
        const std::size_t k = std::min(n, cap_ - at);
        std::memcpy(dst, buf_.get() + at, k);
        dst += k;
        from += k;
        n -= k;
    }
}

CodecStatus Window::emit(std::uint64_t from, std::size_t n, ByteSink& sink,
                         std::size_t piece) const {
    while (n) {
        const std::size_t at = static_cast<std::size_t>(from) & (cap_ - 1);
        const std::size_t k = std::min({n, cap_ - at, piece});
        const CodecStatus st = sink.write(buf_.get() + at, k);
        if (st != CodecStatus::Ok) return st;
        from += k;
        n -= k;
    }
    return CodecStatus::Ok;
}

CodecStatus readModeRecord(BitReader& bits, ModeRecord& rec) {
    rec.mode = bits.read(8);
    if (rec.mode > 7) return bits.failure(CodecStatus::Corrupt);
    if (rec.mode == 1) {
        rec.deltaDist = bits.read(8);
        rec.deltaLen = bits.read(17);
    } else if (rec.mode == 2) {
        rec.exeParam = bits.read(8);
    }
    if (bits.overrun()) return bits.failure(CodecStatus::Truncated);
    return CodecStatus::Ok;
}

void Lz77::startEntry() {
    left_ = 0;
    for (auto& d : dist_) d = 0;
}

CodecStatus Lz77::readBlock(BitReader& bits) {
    CodecStatus st = main_.read(bits, 285);
    if (st == CodecStatus::Ok) st = lengths_.read(bits, 256);
    if (st != CodecStatus::Ok) return st;
    left_ = bits.read(15);
    if (left_ == 0) return bits.failure(CodecStatus::Corrupt);
    return CodecStatus::Ok;
}

CodecStatus Lz77::run(BitReader& bits, Window& win, std::uint64_t soft, std::uint64_t hard,
                      bool records, ModeRecord& rec, bool& gotRecord) {
    // The reader's registers, the window position, the block count and the
    // distance history live in locals for the loop: stores into the window
    // are byte stores, which may alias any member, so members would be
    // reloaded after every literal.
    BitRegs b = bits.regs();
    std::uint8_t* const w = win.data();
    const std::size_t mask = win.mask();
    const std::uint64_t cap = mask + 1;
    const std::uint16_t* const mainTable = main_.entries.data();
    const std::uint16_t* const lengthTable = lengths_.entries.data();
    std::uint64_t pos = win.total();
    std::uint32_t left = left_;
    std::uint32_t d0 = dist_[0], d1 = dist_[1], d2 = dist_[2], d3 = dist_[3];
    CodecStatus st = CodecStatus::Ok;
    gotRecord = false;

    while (pos < soft) {
        if (__builtin_expect(left == 0, 0)) {
            bits.setRegs(b);
            st = readBlock(bits);
            b = bits.regs();
            left = left_;
            if (st != CodecStatus::Ok) break;
        }
        --left;
        bits.refill(b);
        std::uint16_t e = mainTable[b.peek(11)];
        b.skip(e >> 9);
        const unsigned s = e & 0x1FFu;
        if (__builtin_expect(s < 256, 1)) {
            w[pos & mask] = static_cast<std::uint8_t>(s);
            ++pos;
            continue;
        }
        std::uint32_t raw;
        unsigned len;
        if (s < 260) {
            // Move to front: the used distance becomes the most recent.
            switch (s - 256) {
            case 0: raw = d0; break;
            case 1:
                raw = d1;
                d1 = d0;
                break;
            case 2:
                raw = d2;
                d2 = d1;
                d1 = d0;
                break;
            default:
                raw = d3;
                d3 = d2;
                d2 = d1;
                d1 = d0;
                break;
            }
            d0 = raw;
            e = lengthTable[b.peek(11)];  // 22 bits are still buffered
            b.skip(e >> 9);
            const unsigned l = e & 0x1FFu;
            if (l > 255) {
                st = CodecStatus::Corrupt;
                break;
            }
            len = l + (s <= 257 ? 2 : 3);
        } else if (s < 283) {
            const unsigned n = s - 260;
            if (n < 2) {
                raw = n;
            } else {
                raw = (1u << (n - 1)) + b.peek(n - 1);  // n - 1 <= 21 bits still buffered
                b.skip(n - 1);
            }
            bits.refill(b);
            e = lengthTable[b.peek(11)];
            b.skip(e >> 9);
            const unsigned l = e & 0x1FFu;
            if (l > 255) {
                st = CodecStatus::Corrupt;
                break;
            }
            len = l + (raw <= 255 ? 2 : raw <= 8191 ? 3 : 4);
            d3 = d2;
            d2 = d1;
            d1 = d0;
            d0 = raw;
        } else if (s == 283 && records) {
            bits.setRegs(b);
            st = readModeRecord(bits, rec);
            b = bits.regs();
            if (st == CodecStatus::Ok) gotRecord = true;
            break;
        } else {
            st = CodecStatus::Corrupt;
            break;
        }
        const std::uint64_t dist = std::uint64_t{raw} + 1;
        if (__builtin_expect(dist > pos || dist > cap || pos + len > hard, 0)) {
            st = CodecStatus::Corrupt;
            break;
        }
        copyMatch(w, mask, pos, static_cast<std::size_t>(dist), len);
        pos += len;
    }

    bits.setRegs(b);
    left_ = left;
    dist_[0] = d0;
    dist_[1] = d1;
    dist_[2] = d2;
    dist_[3] = d3;
    if (st == CodecStatus::Corrupt) st = bits.failure(st);
    win.setTotal(pos);
    return st;
}

}  // namespace unace
