// pic.h - mode 7 of type 2: images coded row by row with a context-adaptive
// predictor and Golomb-Rice residuals.
#pragma once

#include "lz77.h"

#include <cstdint>
#include <vector>

namespace unace {

class Pic {
public:
    // Bounds on the geometry; the original compressor stays far below them.
    static constexpr unsigned kMaxWidth = 1u << 16;
    static constexpr unsigned kMaxPlanes = 16;

    // Reads the geometry (bytes per row, bytes per pixel) that follows the
    // mode record and resets the contexts and the previous row.
    CodecStatus start(BitReader& bits);

    // Decodes rows into the window while its total is below `soft`, never
    // beyond `hard` (the rest of a row cut there is dropped: the entry ends).
    // A zero row flag ends the run with a mode record.
    CodecStatus run(BitReader& bits, Window& win, std::uint64_t soft, std::uint64_t hard,
                    ModeRecord& rec, bool& gotRecord);

private:
    struct Context {
        int used, pred, avg;
        int err[4];
    };
    CodecStatus decodeRow(BitReader& bits);

    unsigned width_ = 0;
    unsigned planes_ = 0;
    std::vector<std::uint8_t> prev_;  // one leading zero, then width + planes bytes
    std::vector<std::uint8_t> cur_;
    Context ctx_[2][365];
};

}  // namespace unace
