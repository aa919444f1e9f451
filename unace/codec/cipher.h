// cipher.h - internals of the ACE cipher behind codec.h's Cipher.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace unace {

// The cipher's initial table: the P array (18 words), then S0..S3.
inline constexpr std::size_t kCipherInitWords = 18 + 4 * 256;
extern const std::uint32_t kCipherInit[kCipherInitWords];

// The five key words of a password (its first 50 bytes count).
void deriveCipherKey(std::string_view password, std::uint32_t key[5]);

}  // namespace unace
