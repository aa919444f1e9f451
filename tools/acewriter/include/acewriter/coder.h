// coder.h - an entry's packed stream, made a chunk at a time.
//
// A coder takes the entry's plain bytes in order (at most kChunk at a time)
// and appends the packed bytes it has finished to `out`. Stored entries
// pass through; LZ77 (type 1) parses over a sliding window; blocked
// (type 2) entries are cut into runs by the planner, the DELTA and EXE
// transforms applied to what the LZ77 coder sees (SOUND and PIC bytes stay
// as they are, they only fill the window), then coded in order.
//
// In type 2 a run ends with the mode record of the next: after symbol 283
// in the LZ77 modes (and the block ends there when SOUND or PIC follows, so
// LZ77 resumes with fresh tables), after symbol 288 in SOUND, after a 0 row
// flag in PIC. Every entry starts in LZ77, so a first run in another mode
// is opened by an immediate record; an EXE run is always followed by LZ77,
// which emits the bytes the reader holds back at the end of an EXE run.
// Two SOUND or PIC runs of the same mode get an empty LZ77 run between
// them, since a record naming the current mode would not restart the
// model.
#pragma once

#include "acewriter/acewriter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace acewriter {

class EntryCoder {
public:
    virtual ~EntryCoder() = default;
    virtual void feed(const std::uint8_t* p, std::size_t n, std::vector<std::uint8_t>& out) = 0;
    virtual void finish(std::vector<std::uint8_t>& out) = 0;
    // Plain bytes coded in each type-2 mode so far.
    const std::array<std::uint64_t, kModeCount>& modeBytes() const { return modeBytes_; }

protected:
    std::array<std::uint64_t, kModeCount> modeBytes_{};
};

class Window;

// A coder for an entry of `size` bytes in `method`, over `window` (which
// holds what the entry may refer to and receives what the reader's window
// will hold; it may be null for a stored entry, which then leaves no trace).
std::unique_ptr<EntryCoder> makeCoder(Method method, const EntryOptions& options, Window* window,
                                      std::uint64_t size);

}  // namespace acewriter
