// match_finder.cpp - hash chains with a per-level chain budget.
#include "acewriter/match_finder.h"

#include "acewriter/acewriter.h"

#include <algorithm>
#include <cstring>

namespace acewriter {

// Finds earlier occurrences of the bytes at a position. head_ gives the newest position inserted
// under a hash of three bytes, and prev_, a ring indexed by the low bits of a position, links it
// to older ones; both store position + 1, so that 0 means none. find() inserts what precedes pos,
// then walks the chain within the level's budget and the dictionary's distance. next_ is the first
// position not yet inserted; it moves forward except in slide(), which rebases it with the tables.
MatchFinder::MatchFinder(const std::uint8_t* buf, std::size_t size, std::size_t total,
                         unsigned dictBits, Level level)
    : buf_(buf), size_(size) {
    const std::uint32_t dictSize = 1u << dictBits;
    maxDist_ = dictSize - 1;
    // Enough hash buckets for the buffer, within a budget per level.
    unsigned bits = 12;
    while (bits < 20 && (std::size_t{1} << bits) < total) ++bits;
    if (level == Level::Fast) {
        hashBits_ = std::min(bits, 16u);
        chain_ = 6;
        nice_ = 32;
    } else {
        hashBits_ = bits;
        chain_ = 256;
        nice_ = 128;
    }
    head_.assign(std::size_t{1} << hashBits_, 0);
    // A buffer shorter than the dictionary never wraps a smaller ring.
    std::size_t ring = 1;
    while (ring < total && ring < dictSize) ring <<= 1;
    mask_ = static_cast<std::uint32_t>(ring - 1);
    prev_.assign(ring, 0);
}

std::uint32_t MatchFinder::hashAt(std::size_t pos) const {
    const std::uint32_t v = buf_[pos] | (buf_[pos + 1] << 8) | (buf_[pos + 2] << 16);
    return (v * 2654435761u) >> (32 - hashBits_);
}

void MatchFinder::resize(const std::uint8_t* buf, std::size_t size) {
    buf_ = buf;
    size_ = size;
}

void MatchFinder::slide(std::size_t drop) {
    // Entry 5 (position 4) becomes 1 after a drop of 4, while entry 4 falls out as 0. Links stay
    // in their slots, so drop has to be a multiple of the ring size.
    const auto d = static_cast<std::uint32_t>(drop);
    for (auto& v : head_) v = v > d ? v - d : 0;
    for (auto& v : prev_) v = v > d ? v - d : 0;
    next_ -= std::min(next_, drop);
}

void MatchFinder::skipTo(std::size_t pos) { next_ = std::max(next_, pos); }

void MatchFinder::insert(std::size_t pos) {
    const std::uint32_t h = hashAt(pos);
    prev_[pos & mask_] = head_[h];
    head_[h] = static_cast<std::uint32_t>(pos + 1);
}

void MatchFinder::insertUpTo(std::size_t end) {
    // A position is hashed with the two bytes after it.
    end = std::min(end, size_ > 2 ? size_ - 2 : 0);
    while (next_ < end) insert(next_++);
}

std::uint32_t MatchFinder::matchLength(std::size_t pos, std::uint32_t distance,
                                       std::size_t limit) const {
    const std::size_t maxLen = std::min<std::size_t>(kMaxMatch, limit - pos);
    const std::uint8_t* a = buf_ + pos;
    const std::uint8_t* b = a - distance;
    std::size_t n = 0;
    while (n + 8 <= maxLen) {
        std::uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        // On a little-endian machine the lowest differing bit lies in the first differing byte:
        // bit 19 gives 19 >> 3 = 2 more equal bytes.
        if (x != y) return static_cast<std::uint32_t>(n + (__builtin_ctzll(x ^ y) >> 3));
        n += 8;
    }
    while (n < maxLen && a[n] == b[n]) ++n;
    return static_cast<std::uint32_t>(n);
}

Match MatchFinder::find(std::size_t pos, std::size_t limit) {
    Match best;
    if (pos + kMinMatch > limit || pos + 2 >= size_) {
        insertUpTo(pos + 1);
        return best;
    }
    insertUpTo(pos);
    // next_ may already be past pos, so the chain can start at pos or later; such entries are
    // skipped below.
    std::uint32_t cand = head_[hashAt(pos)];
    if (next_ == pos) insert(next_++);
    while (cand != 0 && cand - 1 >= pos) cand = prev_[(cand - 1) & mask_];
    unsigned budget = chain_;
    while (cand != 0 && budget-- > 0) {
        const std::size_t c = cand - 1;
        const std::size_t dist = pos - c;
        // Links lead back, so further candidates would be farther away still.
        if (dist > maxDist_) break;
        // Cheap reject: the byte that would extend the best match.
        if (buf_[c + best.length] == buf_[pos + best.length] || best.length == 0) {
            const std::uint32_t len = matchLength(pos, static_cast<std::uint32_t>(dist), limit);
            if (len > best.length && len >= minLengthAt(static_cast<std::uint32_t>(dist))) {
                best.length = len;
                best.distance = static_cast<std::uint32_t>(dist);
                if (len >= nice_ || pos + len >= limit) break;
            }
        }
        const std::uint32_t nextCand = prev_[c & mask_];
        // A reused ring slot holds a newer position; following it could loop, so links have to
        // lead strictly back.
        if (nextCand == 0 || nextCand - 1 >= c) break;
        cand = nextCand;
    }
    return best;
}

}  // namespace acewriter
