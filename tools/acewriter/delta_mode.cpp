// delta_mode.cpp - forward DELTA transform and the choice of distance.
#include "acewriter/delta_mode.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace acewriter {

// Prepares data for DELTA coding and picks the distance that suits it. The transform splits the
// bytes into planes and stores differences, while bestDeltaDistance compares the entropy of such
// differences. With distance 2 and acc 0, the bytes 10 20 11 22 become 10 1 9 2. The accumulator
// runs on across planes and calls, so runs must be transformed in order.
std::vector<std::uint8_t> deltaForward(const std::uint8_t* plain, std::size_t n, unsigned distance,
                                       std::uint8_t& acc) {
    const std::size_t planeSize = n / distance;
    std::vector<std::uint8_t> out(n);
    for (std::size_t j = 0; j < distance; ++j)
        for (std::size_t k = 0; k < planeSize; ++k) {
            const std::uint8_t v = plain[k * distance + j];
            out[j * planeSize + k] = static_cast<std::uint8_t>(v - acc);
            acc = v;
        }
    return out;
}

double deltaEntropy(const std::uint8_t* data, std::size_t n, unsigned distance) {
    n = std::min<std::size_t>(n, 65536);
    // Too short to measure, so the worst value for a byte is returned.
    if (n <= distance) return 8.0;
    std::array<std::uint32_t, 256> freq{};
    for (std::size_t i = distance; i < n; ++i)
        ++freq[static_cast<std::uint8_t>(data[i] - (distance ? data[i - distance] : 0))];
    const double total = static_cast<double>(n - distance);
    double h = 0;
    for (auto f : freq)
        if (f) h -= static_cast<double>(f) / total * std::log2(static_cast<double>(f) / total);
    return h;
}

unsigned bestDeltaDistance(const std::uint8_t* data, std::size_t n) {
    unsigned best = 1;
    double bestH = 9;
    for (unsigned d = 1; d <= 4; ++d) {
        const double h = deltaEntropy(data, n, d);
        // A larger distance must win by more than 0.01 bits, so near ties keep the smaller one.
        if (h < bestH - 0.01) {
            bestH = h;
            best = d;
        }
    }
    return best;
}

}  // namespace acewriter
