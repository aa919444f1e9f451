// crc32.cpp - ACE CRC-32: carry-less multiplication where the processor
// has it, slice-by-8 elsewhere.
//
// The register is the reflected CRC-32 of zip (polynomial 0xEDB88320),
// started at 0xFFFFFFFF and never inverted at the end, so the value of a
// buffer is the bitwise NOT of the usual CRC-32. Eight tables let the loop
// take eight bytes per step; the tail goes byte by byte.
//
// On x86-64 with PCLMULQDQ, buffers of 64 bytes and more are folded 64
// bytes a step into four 128-bit lanes, the lanes into one, and the result
// reduced to 32 bits with a Barrett step (the folding scheme of Intel's
// white paper "Fast CRC Computation for Generic Polynomials Using
// PCLMULQDQ"); the constants are powers of x modulo the polynomial, in
// the reflected domain. Where the processor has VPCLMULQDQ (and AVX2), the
// same four lanes sit in two 256-bit registers and fold with half the
// instructions.
#include "codec.h"

#include "cpu.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define UNACE_CRC_CLMUL 1
#include <immintrin.h>
#endif

namespace unace {
namespace {

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables makeTables() {
    Tables t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][n] = c;
    }
    for (std::size_t n = 0; n < 256; ++n)
        for (std::size_t s = 1; s < 8; ++s)
            t[s][n] = (t[s - 1][n] >> 8) ^ t[0][t[s - 1][n] & 0xFFu];
    return t;
}

constexpr Tables kTables = makeTables();

std::uint32_t crcTables(const std::uint8_t* p, std::size_t n, std::uint32_t crc) {
    while (n >= 8) {
        std::uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        lo = __builtin_bswap32(lo);
        hi = __builtin_bswap32(hi);
#endif
        lo ^= crc;
        crc = kTables[7][lo & 0xFFu] ^ kTables[6][(lo >> 8) & 0xFFu] ^
              kTables[5][(lo >> 16) & 0xFFu] ^ kTables[4][lo >> 24] ^ kTables[3][hi & 0xFFu] ^
              kTables[2][(hi >> 8) & 0xFFu] ^ kTables[1][(hi >> 16) & 0xFFu] ^ kTables[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n--) crc = kTables[0][(crc ^ *p++) & 0xFFu] ^ (crc >> 8);
    return crc;
}

#ifdef UNACE_CRC_CLMUL
#define UNACE_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

UNACE_CLMUL_TARGET inline __m128i load(const std::uint8_t* q) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}

// x * k (both halves), plus the next 128 bits.
UNACE_CLMUL_TARGET inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// Four lanes that stand for everything before p, then the n bytes at p (a
// multiple of 16): folds the rest in 64 bytes a step, the lanes into one,
// and gives the CRC register.
UNACE_CLMUL_TARGET std::uint32_t crcLanes(__m128i x1, __m128i x2, __m128i x3, __m128i x4,
                                          const std::uint8_t* p, std::size_t n) {
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);  // fold by 512 bits
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);  // fold by 128 bits
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);               // 64 to 32 bits
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);  // mu, P
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
    while (n >= 64) {
        x1 = fold(x1, k1k2, load(p));
        x2 = fold(x2, k1k2, load(p + 16));
        x3 = fold(x3, k1k2, load(p + 32));
        x4 = fold(x4, k1k2, load(p + 48));
        p += 64;
        n -= 64;
    }
    x1 = fold(x1, k3k4, x2);
    x1 = fold(x1, k3k4, x3);
    x1 = fold(x1, k3k4, x4);
    while (n >= 16) {
        x1 = fold(x1, k3k4, load(p));
        p += 16;
        n -= 16;
    }
    // 128 bits to 64, then to 32 with the Barrett reduction.
    __m128i t = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), t);
    t = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, low32);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k5, 0x00), t);
    t = _mm_and_si128(x1, low32);
    t = _mm_clmulepi64_si128(t, poly, 0x10);
    t = _mm_and_si128(t, low32);
    t = _mm_clmulepi64_si128(t, poly, 0x00);
    x1 = _mm_xor_si128(x1, t);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

// n >= 64 and a multiple of 16.
UNACE_CLMUL_TARGET std::uint32_t crcFold(const std::uint8_t* p, std::size_t n, std::uint32_t crc) {
    const __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    return crcLanes(x1, load(p + 16), load(p + 32), load(p + 48), p + 64, n - 64);
}

const bool kHaveClmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");

#ifdef UNACE_CPU_CLONES
#define UNACE_CRC_VCLMUL 1
#define UNACE_VCLMUL_TARGET __attribute__((target("vpclmulqdq,pclmul,avx2,sse4.1")))

// Lanes 0 and 1 in a, 2 and 3 in b: each 128-bit half folds by 512 bits
// onto the bytes 64 further on, as in crcLanes, which takes the lanes over
// for the end. n >= 64 and a multiple of 16.
UNACE_VCLMUL_TARGET inline __m256i load256(const std::uint8_t* q) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
}

UNACE_VCLMUL_TARGET inline __m256i fold256(__m256i x, __m256i k, __m256i next) {
    return _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x00),
                                             _mm256_clmulepi64_epi128(x, k, 0x11)),
                            next);
}

UNACE_VCLMUL_TARGET std::uint32_t crcFoldWide(const std::uint8_t* p, std::size_t n,
                                              std::uint32_t crc) {
    const __m256i k1k2 = _mm256_set_epi64x(0x01c6e41596, 0x0154442bd4, 0x01c6e41596, 0x0154442bd4);
    __m256i a = _mm256_xor_si256(load256(p),
                                 _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(crc))));
    __m256i b = load256(p + 32);
    p += 64;
    n -= 64;
    while (n >= 64) {
        a = fold256(a, k1k2, load256(p));
        b = fold256(b, k1k2, load256(p + 32));
        p += 64;
        n -= 64;
    }
    return crcLanes(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1),
                    _mm256_castsi256_si128(b), _mm256_extracti128_si256(b, 1), p, n);
}

const bool kHaveVclmul =
    kHaveClmul && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq");
#endif
#endif

}  // namespace

std::uint32_t aceCrc32(const void* data, std::size_t n, std::uint32_t crc) {
    const auto* p = static_cast<const std::uint8_t*>(data);
#ifdef UNACE_CRC_CLMUL
    if (n >= 64 && kHaveClmul) {
        const std::size_t whole = n & ~std::size_t{15};
#ifdef UNACE_CRC_VCLMUL
        crc = kHaveVclmul ? crcFoldWide(p, whole, crc) : crcFold(p, whole, crc);
#else
        crc = crcFold(p, whole, crc);
#endif
        p += whole;
        n -= whole;
    }
#endif
    return crcTables(p, n, crc);
}

}  // namespace unace
