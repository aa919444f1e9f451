// names.cpp - names and archive text escaped for a terminal and for JSON.
#include "names.h"

#include <cstdio>

namespace vekunace {

std::string nameText(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    appendNameText(out, name);
    return out;
}

void appendNameText(std::string& out, std::string_view name) {
    // Most names need no escape: the plain run up to the first byte that may
    // goes in at once.
    std::size_t plain = 0;
    while (plain < name.size()) {
        const auto c = static_cast<unsigned char>(name[plain]);
        // 0xC2 ends the plain run too, since it can lead a C1 control; the loop below decides by
        // the byte after it.
        if (c < 0x20 || c == 0x7F || c == 0xC2) break;
        ++plain;
    }
    out.append(name.data(), plain);
    for (std::size_t i = plain; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F) {
            out += '^';
            // Adding 0x40 turns a newline, 0x0A, into 0x4A, the J of ^J. DEL would give 0xBF that
            // way, which is not ASCII, so it gets '?'.
            out += static_cast<char>(c == 0x7F ? '?' : c + 0x40);
        } else if (c == 0xC2 && i + 1 < name.size() &&
                   static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
            // C2 80 to C2 9F are the C1 controls in UTF-8. The pair becomes a single '?', so its
            // second byte is stepped over; C2 A9 is copied unchanged.
            out += '?';
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
}

namespace {

// Length of the UTF-8 sequence at s[i], 0 when it is not one.
std::size_t utf8Length(const std::string& s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The top bits of the lead byte give the length: 0xE2 >> 4 is 14, so 3. A stray continuation
    // byte such as 0x80 matches no pattern and gives 0.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    if (n == 2 && c < 0xC2) return 0;  // overlong
    return n;
}

}  // namespace

std::string jsonText(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        // The loop header does not advance i; each branch does, by one byte for an escape or a
        // replacement and by n for a whole sequence.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            if (c == '\n') std::snprintf(buf, sizeof buf, "\\n");
            else if (c == '\t') std::snprintf(buf, sizeof buf, "\\t");
            else if (c == '\r') std::snprintf(buf, sizeof buf, "\\r");
            else std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
            ++i;
        } else if (const std::size_t n = utf8Length(text, i); n > 0) {
            out.append(text, i, n);
            i += n;
        } else {
            // Only one byte is replaced and reading resumes at the next, so C3 followed by 'a'
            // gives U+FFFD and then a.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

namespace {
bool isSeparator(char c) {
#if defined(_WIN32)
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}
}  // namespace

bool endsWithSeparator(const std::string& word) {
    return !word.empty() && isSeparator(word.back());
}

void dropTrailingSeparators(std::string& path) {
    // The size check keeps a lone "/" and keeps back() off an empty string; "a//" becomes "a".
    while (path.size() > 1 && isSeparator(path.back())) {
#if defined(_WIN32)
        if (path[path.size() - 2] == ':') break;  // C:\ is not C:, the drive's current folder
#endif
        path.pop_back();
    }
}

}  // namespace vekunace
