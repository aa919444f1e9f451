// plan.h - which type-2 mode codes which part of an entry.
#pragma once

#include "acewriter/acewriter.h"
#include "acewriter/lz77_encoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace acewriter {

// A run: bytes [begin, end) of the entry in one mode.
struct Run {
    ModeRecord mode;
    std::size_t begin = 0, end = 0;
    unsigned picWidth = 0, picPlanes = 0;
};

// Runs covering data in order, by content (WAV -> SOUND, uncompressed BMP
// -> PIC, MZ executables -> EXE, data with a stride -> DELTA, else LZ77)
// or as the options force. Consecutive runs differ in mode or are DELTA
// blocks; SOUND and PIC runs hold whole frames and rows.
std::vector<Run> planRuns(const std::vector<std::uint8_t>& data, const EntryOptions& options);

}  // namespace acewriter
