// match_finder.h - hash chains over the LZ77 window.
//
// The window is one buffer: the history an entry may refer to (earlier
// entries of a solid archive) followed by the bytes being coded, filled as
// they come and slid down when it is full (window.h). Positions are offsets
// into that buffer. Every position is inserted once, in order, as soon as
// the two bytes after it are there; find() looks at earlier positions only,
// at most dictSize-1 bytes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace acewriter {

enum class Level;

struct Match {
    std::uint32_t length = 0;
    std::uint32_t distance = 0;
};

// Longest match ACE lets one symbol carry without special cases: repeats of
// the two most recent distances end at 257.
constexpr std::uint32_t kMaxMatch = 257;
constexpr std::uint32_t kMinMatch = 3;

class MatchFinder {
public:
    // `total` is the most bytes the buffer will see (it sizes the tables);
    // `size` of them are there now.
    MatchFinder(const std::uint8_t* buf, std::size_t size, std::size_t total, unsigned dictBits,
                Level level);

    // The buffer has moved or grown: it starts at buf and holds size bytes.
    void resize(const std::uint8_t* buf, std::size_t size);
    // The buffer's first `drop` bytes are gone and the rest moved down;
    // drop is a multiple of the dictionary size.
    void slide(std::size_t drop);
    // Positions below pos are never looked for (history no match reaches).
    void skipTo(std::size_t pos);

    // Inserts all positions below `end` not inserted yet (as far as the
    // bytes are there).
    void insertUpTo(std::size_t end);

    // Best match for the bytes at pos (pos must be inserted already or be
    // the next to insert; it is inserted), not reaching beyond limit.
    Match find(std::size_t pos, std::size_t limit);

    // Bytes at pos that equal those `distance` back, up to limit.
    std::uint32_t matchLength(std::size_t pos, std::uint32_t distance, std::size_t limit) const;

    std::uint32_t maxDistance() const { return maxDist_; }

private:
    std::uint32_t hashAt(std::size_t pos) const;
    void insert(std::size_t pos);

    const std::uint8_t* buf_;
    std::size_t size_;
    std::uint32_t maxDist_;
    std::uint32_t mask_;
    unsigned hashBits_;
    unsigned chain_;
    std::uint32_t nice_;
    std::vector<std::uint32_t> head_;  // position + 1, 0 = empty
    std::vector<std::uint32_t> prev_;  // ring of dictSize links, position + 1
    std::size_t next_ = 0;
};

// Shortest match worth a symbol at this distance; far matches cost more
// extra bits than the literals they replace.
inline std::uint32_t minLengthAt(std::uint32_t distance) {
    if (distance <= 256) return 3;
    if (distance <= 16384) return 4;
    if (distance <= 262144u) return 5;
    return 6;
}

}  // namespace acewriter
