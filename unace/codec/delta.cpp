// delta.cpp - the DELTA sub-mode's inverse transform.
#include "delta.h"

namespace unace {

std::uint8_t* Delta::rawBuffer() {
    if (raw_.size() < kMaxBlock) raw_.resize(kMaxBlock);
    return raw_.data();
}

const std::uint8_t* Delta::undo(const std::uint8_t* raw, std::size_t n, unsigned dist) {
    if (out_.size() < kMaxBlock) out_.resize(kMaxBlock);
    if (dist == 0 || n % dist != 0 || n > kMaxBlock) return nullptr;
    const std::size_t plane = n / dist;
    std::uint8_t* out = out_.data();
    std::uint8_t acc = acc_;
    // Raw byte i belongs to plane i / plane at row i % plane.
    std::size_t i = 0;
    for (unsigned j = 0; j < dist; ++j) {
        std::uint8_t* dst = out + j;
        for (std::size_t k = 0; k < plane; ++k, ++i) {
            acc = static_cast<std::uint8_t>(acc + raw[i]);
            dst[k * dist] = acc;
        }
    }
    acc_ = acc;
    return out;
}

}  // namespace unace
