// window.h - the bytes an entry's coder can still refer to.
//
// One buffer holds the history (the end of the earlier entries of a solid
// archive) and then the entry's bytes as they come. When the next bytes
// would not fit, the oldest bytes slide out, a whole number of dictionaries
// at a time, so that everything from `keepFrom` minus the kept span stays.
// The buffer is sized once: the whole entry where that is small, else two
// kept spans and two chunks. So an entry of any size is coded in memory
// bounded by the dictionary and the chunk. A solid archive keeps one window
// (of the bounded size) from entry to entry: each entry's offsets count
// from where it begins.
#pragma once

#include "acewriter/match_finder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace acewriter {

enum class Level;

// The most plain bytes a coder takes at a time.
constexpr std::size_t kChunk = std::size_t{1} << 20;

class Window {
public:
    // history: the bytes before the entry; entrySize: its length (0: any
    // number of entries, the bounded size); keepBits: how much stays behind
    // the bytes still to code (at least the dictionary).
    Window(const std::vector<std::uint8_t>& history, std::uint64_t entrySize, unsigned dictBits,
           unsigned keepBits, Level level);

    // The next entry starts at the end of what the window holds.
    void beginEntry() { origin_ = static_cast<std::int64_t>(len_); }
    unsigned dictBits() const { return dictBits_; }
    Level level() const { return level_; }

    // Room for the next n bytes (n <= kChunk) of the entry, keeping those
    // from entry offset keepFrom (and the kept span before it).
    std::uint8_t* append(std::size_t n, std::uint64_t keepFrom);

    // Buffer position of an entry offset.
    std::size_t index(std::uint64_t offset) const {
        return static_cast<std::size_t>(static_cast<std::int64_t>(offset) + origin_);
    }
    std::uint8_t* at(std::uint64_t offset) { return buf_.data() + index(offset); }
    const std::uint8_t* data() const { return buf_.data(); }
    MatchFinder& finder() { return *finder_; }

    // The last (at most) n bytes, oldest first: what the reader's window
    // holds for the next entry of a solid archive.
    std::vector<std::uint8_t> tail(std::size_t n) const;

private:
    std::vector<std::uint8_t> buf_;
    std::size_t len_ = 0;
    std::size_t keep_;
    std::int64_t origin_;  // buffer position of entry offset 0
    unsigned dictBits_;
    Level level_;
    std::unique_ptr<MatchFinder> finder_;
};

}  // namespace acewriter
