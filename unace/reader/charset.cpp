// charset.cpp - code page 437 and UTF-8 repair.
#include "charset.h"

#include <cstring>

namespace unace {

namespace {

// Code points of bytes 0x80..0xFF in code page 437.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Encodes in one to three bytes only, so cp must stay at or below U+FFFF; the callers here pass
// values of the char16_t table or U+FFFD. For example 0x2591 takes the last branch and gives E2 96
// 91.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one
// (overlong forms, surrogates and code points above U+10FFFF are invalid).
std::size_t validSequenceLength(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return 1;
    std::size_t len;
    char32_t cp;
    // A lead byte of C0 or C1 could only start an overlong form, so the range begins at C2.
    // Continuation bytes (80 to BF) and F5 to FF match no range and end in the final else.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
    } else return 0;
    // Must come before the loop, which reads up to s[i + len - 1]; a sequence cut off by the end
    // of the text counts as invalid.
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // The lead byte alone does not rule out these cases: E0 80 AF decodes to 0x2F, which is
    // overlong, and ED A0 80 decodes to the surrogate 0xD800.
    if (len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return 0;
    // F4 is a permitted lead byte, yet F4 90 80 80 decodes to 0x110000, past the last code point.
    if (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return 0;
    return len;
}

}  // namespace

bool isAscii(std::string_view text) {
    // Eight bytes at a time: names are mostly plain ASCII.
    const char* p = text.data();
    std::size_t n = text.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        // Copied rather than read through a cast pointer, since p need not be aligned. The mask
        // tests the top bit of each byte, so byte order does not matter.
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080u) return false;
    }
    // The last zero to seven bytes; an empty text passes both loops and counts as ASCII.
    for (; n > 0; ++p, --n)
        if (static_cast<unsigned char>(*p) >= 0x80) return false;
    return true;
}

bool isValidUtf8(std::string_view text) {
    if (isAscii(text)) return true;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = validSequenceLength(text, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

bool hostUsesOemCodePage(std::uint8_t host) {
    return host == 0 || host == 1 || host == 2 || host == 5;
}

std::string oemToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Byte 0x80 is index 0 of the table, U+00C7, and becomes C3 87.
        if (b < 0x80) out += c;
        else appendUtf8(out, kCp437High[b - 0x80]);
    }
    return out;
}

std::string repairUtf8(std::string_view text) {
    if (isAscii(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = validSequenceLength(text, i);
        if (len == 0) {
            appendUtf8(out, 0xFFFD);
            // Only one byte is skipped, so decoding resumes at the very next one: a text ending in
            // E2 82 yields two U+FFFD, and E2 followed by 'A' yields U+FFFD and keeps the 'A'.
            ++i;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
    return out;
}

std::string hostTextToUtf8(std::string_view text, std::uint8_t host) {
    return hostUsesOemCodePage(host) ? oemToUtf8(text) : repairUtf8(text);
}

}  // namespace unace
