// plan.h - which type-2 mode codes which part of an entry.
#pragma once

#include "acewriter/acewriter.h"
#include "acewriter/lz77_encoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace acewriter {

// A run: bytes [begin, end) of the entry (entry offsets) in one mode.
struct Run {
    ModeRecord mode;
    std::uint64_t begin = 0, end = 0;
    unsigned picWidth = 0, picPlanes = 0;
};

// Cuts an entry into runs, a chunk at a time (at most kChunk bytes, in
// order, the first one holding the entry's first bytes). By content: the
// samples of a WAV file in SOUND, the rows of an uncompressed BMP in PIC, an
// MZ executable in EXE; elsewhere each 64 KiB segment by what it holds:
// x86 code (CALLs with near targets) in EXE, data with a stride in DELTA,
// the rest in LZ77. Or as the options force. Within a chunk, consecutive
// runs differ in mode or are DELTA blocks; SOUND and PIC runs hold whole
// frames and rows and never cross a chunk.
class Planner {
public:
    Planner(const EntryOptions& options, std::uint64_t size);

    // Runs covering [at, at + n), whose bytes are p.
    std::vector<Run> next(const std::uint8_t* p, std::size_t n, std::uint64_t at);

private:
    enum class Kind { Lz77, Exe, Delta, Sound, Pic, Mixed, Segments };
    void decide(const std::uint8_t* p, std::size_t n);

    const EntryOptions& options_;
    std::uint64_t size_;
    bool decided_ = false;
    Kind kind_ = Kind::Lz77;
    // The part of the entry in SOUND or PIC, and its layout.
    std::uint64_t spanBegin_ = 0, spanEnd_ = 0;
    unsigned soundMode_ = 0, picWidth_ = 0, picPlanes_ = 0;
    unsigned deltaDistance_ = 1;
};

}  // namespace acewriter
