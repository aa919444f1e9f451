/*
 * Compares aceCrc32 and aceCrc16 with fixed values, with themselves over split input, and with a
 * plain bitwise loop. The running register is both the result and the optional third argument, so
 * a checksum continues when the last result is passed back in. It starts at 0xFFFFFFFF and is not
 * inverted at the end.
 */
#include "codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CrcCase {
    std::vector<std::uint8_t> input;
    std::uint32_t crc32;
};

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<std::uint8_t> ramp() {
    std::vector<std::uint8_t> v(256);
    for (int i = 0; i < 256; ++i) v[i] = static_cast<std::uint8_t>(i);
    return v;
}

TEST(AceCrc, KnownVectors) {
    // Empty input returns the starting register unchanged. For "123456789" the usual CRC-32 is
    // 0xCBF43926, and its bitwise NOT is the 0x340BC6D9 listed here; aceCrc16 is the low half,
    // 0xC6D9.
    const CrcCase cases[] = {
        {{}, 0xFFFFFFFFu},         {bytes("123456789"), 0x340BC6D9u},
        {bytes("a"), 0x174841BCu}, {{0, 0, 0, 0}, 0xDEBB20E3u},
        {ramp(), 0xD6FA738Cu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unace::aceCrc32(c.input.data(), c.input.size()), c.crc32);
        EXPECT_EQ(unace::aceCrc16(c.input.data(), c.input.size()), c.crc32 & 0xFFFFu);
    }
}

TEST(AceCrc, IncrementalEqualsWholeAtEverySplit) {
    const auto data = ramp();
    const std::uint32_t whole = unace::aceCrc32(data.data(), data.size());
    // Cuts run from 0 to 252, so the first round also shows that an empty piece leaves the
    // register as it was.
    for (std::size_t cut = 0; cut <= data.size(); cut += 7) {
        std::uint32_t crc = unace::aceCrc32(data.data(), cut);
        crc = unace::aceCrc32(data.data() + cut, data.size() - cut, crc);
        EXPECT_EQ(crc, whole) << "split at " << cut;
    }
}

// Long buffers take the folding path where the processor has one; every
// length and alignment around its 16- and 64-byte steps must agree with
// the bit-at-a-time definition, from any starting register.
TEST(AceCrc, LongBuffersMatchTheBitwiseDefinition) {
    // Reflected CRC-32: bits leave at the low end, and a 1 that leaves folds the polynomial in.
    auto bitwise = [](const std::uint8_t* p, std::size_t n, std::uint32_t c) {
        while (n--) {
            c ^= *p++;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        }
        return c;
    };
    std::vector<std::uint8_t> data(5000);
    // A xorshift generator with a fixed nonzero seed gives the same bytes in each run; from zero
    // it would stay at zero.
    std::uint32_t x = 2463534242u;
    for (auto& b : data) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (std::size_t n = 0; n <= 300; ++n) {
            // Each length gets its own starting register; length 0 gets the usual 0xFFFFFFFF.
            const std::uint32_t start = 0xFFFFFFFFu ^ static_cast<std::uint32_t>(n * 2654435761u);
            ASSERT_EQ(unace::aceCrc32(data.data() + offset, n, start),
                      bitwise(data.data() + offset, n, start))
                << "offset " << offset << " length " << n;
        }
    }
    EXPECT_EQ(unace::aceCrc32(data.data() + 3, 4997), bitwise(data.data() + 3, 4997, 0xFFFFFFFFu));
}

}  // namespace
