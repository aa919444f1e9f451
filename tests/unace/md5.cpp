// md5.cpp - plain MD5 (RFC 1321).
#include "md5.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace testace {

namespace {

// Computes an MD5 digest in one call over data held wholly in memory. A padded copy of the input
// is cut into 64-byte blocks, each block is mixed into four running words over 64 steps, and the
// words are printed as hex. This table gives the left rotation of each step, one row per round of
// 16.
constexpr std::uint32_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                      5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                      4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                      6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// c must lie between 1 and 31, since a shift by 32 is undefined; kShift stays between 4 and 23.
std::uint32_t rotl(std::uint32_t x, std::uint32_t c) { return (x << c) | (x >> (32 - c)); }

}  // namespace

std::string md5Hex(std::string_view data) {
    std::uint32_t k[64];
    // The step constants come from the sine of 1 to 64 radians, scaled by 2^32; the first is
    // 0xd76aa478.
    for (int i = 0; i < 64; ++i)
        k[i] = static_cast<std::uint32_t>(std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0));
    std::uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

    std::string msg(data);
    const std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
    // Padding stops 8 bytes short of a block to leave room for the bit count. 3 bytes of input
    // fill one block, while 56 bytes already need a second.
    msg += static_cast<char>(0x80);
    while (msg.size() % 64 != 56) msg += '\0';
    for (int i = 0; i < 8; ++i) msg += static_cast<char>((bits >> (8 * i)) & 0xFF);

    for (std::size_t off = 0; off < msg.size(); off += 64) {
        std::uint32_t w[16];
        for (int i = 0; i < 16; ++i) {
            // Read as unsigned, since bytes above 0x7F could otherwise turn negative and spill
            // into the higher bits.
            const auto* p = reinterpret_cast<const unsigned char*>(msg.data() + off + 4 * i);
            w[i] = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
        }
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        for (std::uint32_t i = 0; i < 64; ++i) {
            std::uint32_t f, g;
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            // The words move round by one place. The old d is kept for a, and c takes b before b
            // changes.
            const std::uint32_t tmp = d;
            d = c;
            c = b;
            b = b + rotl(a + f + k[i] + w[g], kShift[i]);
            a = tmp;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
    }
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (std::uint32_t v : h)
        for (int i = 0; i < 4; ++i) {
            // Low byte first: 0x67452301 would print as 01234567.
            const unsigned byte = (v >> (8 * i)) & 0xFF;
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    return out;
}

}  // namespace testace
