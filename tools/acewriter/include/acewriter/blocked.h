// blocked.h - type-2 ("blocked") streams: runs in the modes LZ77, DELTA,
// EXE, SOUND and PIC, each introduced by a mode record.
#pragma once

#include "acewriter/acewriter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace acewriter {

struct BlockedResult {
    std::vector<std::uint8_t> packed;
    // What the reader's window holds afterwards for this entry: the LZ77
    // bytes before the DELTA/EXE transforms, the plain bytes elsewhere.
    std::vector<std::uint8_t> window;
};

// Codes data (history = earlier window bytes of a solid archive, may be empty).
BlockedResult encodeBlocked(const std::vector<std::uint8_t>& history,
                            const std::vector<std::uint8_t>& data, const EntryOptions& options);

}  // namespace acewriter
