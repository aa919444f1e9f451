// pic_mode.h - the PIC mode: images row by row, context-adaptive
// prediction, Golomb-Rice coded residuals.
//
// On entry the geometry goes out (bytes per row as rice(12), bytes per
// pixel as rice(2)); then every row is a 1 bit and the row, and a 0 bit
// with the next mode record ends the run. Plane 0 is coded as it is; each
// further plane as it is, as the difference to the plane before, or as the
// difference to 11/16 of it (2 bits say which), whichever is cheapest.
#pragma once

#include "acewriter/bit_writer.h"
#include "acewriter/lz77_encoder.h"

#include <cstddef>
#include <cstdint>

namespace acewriter {

constexpr unsigned kMaxPicWidth = 16384;
constexpr unsigned kMaxPicPlanes = 4;

// Writes one PIC run of whole rows (n a multiple of width); `next` ends it
// (nullptr at the end of the entry).
void encodePic(BitWriter& bits, const std::uint8_t* data, std::size_t n, unsigned width,
               unsigned planes, const ModeRecord* next);

}  // namespace acewriter
