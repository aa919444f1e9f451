// exe.cpp - the EXE sub-mode's inverse transform.
#include "exe.h"

#include <cstring>

namespace unace {

std::size_t exeUndo(std::uint8_t* buf, std::size_t n, std::uint64_t base, unsigned exeParam) {
    std::size_t i = 0;
    while (i + 4 < n) {
        // Skip eight bytes at a time while none of them is E8 or E9 (and
        // each would have been examined).
        while (i + 11 < n) {
            std::uint64_t v;
            std::memcpy(&v, buf + i, 8);
            const std::uint64_t x = (v & 0xFEFEFEFEFEFEFEFEull) ^ 0xE8E8E8E8E8E8E8E8ull;
            if ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) break;  // a zero byte
            i += 8;
        }
        if (i + 4 >= n) break;  // the skip may end where no opcode can be taken
        const std::uint8_t op = buf[i];
        if (op == 0xE9 || (op == 0xE8 && exeParam == 0)) {
            std::uint32_t v = buf[i + 1] | (buf[i + 2] << 8);
            v = (v - static_cast<std::uint32_t>(base + i)) & 0xFFFFu;
            buf[i + 1] = static_cast<std::uint8_t>(v);
            buf[i + 2] = static_cast<std::uint8_t>(v >> 8);
            i += 3;
        } else if (op == 0xE8) {
            std::uint32_t v = buf[i + 1] | (buf[i + 2] << 8) | (buf[i + 3] << 16) |
                              (static_cast<std::uint32_t>(buf[i + 4]) << 24);
            v -= static_cast<std::uint32_t>(base + i);
            buf[i + 1] = static_cast<std::uint8_t>(v);
            buf[i + 2] = static_cast<std::uint8_t>(v >> 8);
            buf[i + 3] = static_cast<std::uint8_t>(v >> 16);
            buf[i + 4] = static_cast<std::uint8_t>(v >> 24);
            i += 5;
        } else {
            ++i;
        }
    }
    return i < n ? i : n;
}

std::size_t exeHeldFrom(const std::uint8_t* buf, std::size_t n, std::size_t from) {
    for (std::size_t j = from; j < n; ++j)
        if (buf[j] == 0xE8 || buf[j] == 0xE9) return j;
    return n;
}

}  // namespace unace
