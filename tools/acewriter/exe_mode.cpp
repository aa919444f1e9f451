// exe_mode.cpp - forward EXE transform.
#include "acewriter/exe_mode.h"

namespace acewriter {

void exeForward(std::uint8_t* buf, std::size_t n, std::uint64_t base, std::uint8_t param) {
    std::size_t i = 0;
    // Stopping four bytes early keeps the widest operand, buf[i + 4], inside the buffer; runs
    // under five bytes stay unchanged.
    while (i + 4 < n) {
        const std::uint32_t at = static_cast<std::uint32_t>(base + i);
        if ((buf[i] == 0xE8 && param == 0) || buf[i] == 0xE9) {
            std::uint32_t v = buf[i + 1] | (buf[i + 2] << 8);
            // The sum wraps at 16 bits: operand 0xFFF8 at offset 0x10 becomes 0x0008, and
            // subtracting 0x10 modulo 65536 restores it.
            v = (v + at) & 0xFFFFu;
            buf[i + 1] = static_cast<std::uint8_t>(v);
            buf[i + 2] = static_cast<std::uint8_t>(v >> 8);
            // Rewritten operand bytes may equal E8 or E9, so they must not be scanned.
            i += 3;
        } else if (buf[i] == 0xE8) {
            std::uint32_t v = buf[i + 1] | (buf[i + 2] << 8) | (buf[i + 3] << 16) |
                              (static_cast<std::uint32_t>(buf[i + 4]) << 24);
            v += at;
            for (int k = 0; k < 4; ++k) buf[i + 1 + k] = static_cast<std::uint8_t>(v >> (8 * k));
            i += 5;
        } else {
            ++i;
        }
    }
}

}  // namespace acewriter
