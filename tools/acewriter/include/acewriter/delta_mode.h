// delta_mode.h - the DELTA filter: planes, then differences.
//
// A DELTA block of N bytes with distance D (N a multiple of D) stores its
// bytes as D planes of N/D bytes (plane j = bytes j, j+D, j+2D, ...), and
// each byte of that as the difference to the one before it; the running
// value carries from block to block within the entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace acewriter {

// The LZ77 bytes for one block of plain bytes; acc is the running value.
std::vector<std::uint8_t> deltaForward(const std::uint8_t* plain, std::size_t n, unsigned distance,
                                       std::uint8_t& acc);

// The distance 1..4 whose differences look cheapest (order-0 entropy).
unsigned bestDeltaDistance(const std::uint8_t* data, std::size_t n);

// Order-0 entropy of the differences at `distance` (0: of the bytes), in
// bits per byte, over at most the first 64 KiB.
double deltaEntropy(const std::uint8_t* data, std::size_t n, unsigned distance);

}  // namespace acewriter
