// Exceptions, text and number routines.
#include "vcl/SysUtils.h"

#include <clocale>
#include <cwchar>
#include <cwctype>
#include <locale.h>

namespace vcl {

// --- exceptions --------------------------------------------------------------

Exception::Exception(std::string message, int helpContext)
    : message_(std::move(message)), helpContext_(helpContext) {}
Exception::~Exception() = default;
// The pointer refers to this object's own message and is valid only as long as the exception
// lives.
const char* Exception::what() const noexcept { return message_.c_str(); }

EInOutError::EInOutError(std::string message, int errorCode)
    : Exception(std::move(message)), ErrorCode(errorCode) {}

void Abort() { throw EAbort("Operation aborted"); }

// --- text --------------------------------------------------------------------

std::string UpperCase(const std::string& s) {
    // Only a to z change, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
    // through intact.
    std::string r = s;
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string LowerCase(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

int CompareText(const std::string& a, const std::string& b) {
    // Compares byte by byte, with ASCII letters folded to upper case and no locale. Bytes are
    // taken as unsigned, so those from 0x80 up sort after ASCII. Folding upwards puts '_' (95)
    // after 'a' (65 once folded). When one text is a prefix of the other, the shorter comes first.
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool SameText(const std::string& a, const std::string& b) { return CompareText(a, b) == 0; }

namespace {

// The system locale (from the environment), for collation and case folding.
locale_t SystemLocale() {
    // Created once, on the first call, and kept for the life of the program; later changes to the
    // environment have no effect.
    static locale_t loc = [] {
        locale_t l = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        // The environment may name a locale that is not installed; the "C" locale then takes its
        // place.
        if (!l) l = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
        return l;
    }();
    return loc;
}

// UTF-8 to wide characters; a byte that starts no valid sequence stands for
// itself in U+DC80..U+DCFF so that no input is lost.
std::wstring Widen(const std::string& s) {
    std::wstring out;
    // Each wide character uses up at least one byte, so this is room enough.
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The high bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A
        // continuation byte such as 0x82 matches none and gets 0, which marks it as invalid.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        // The length test comes before the loop so that a sequence cut off at the end of the text
        // is not read past it.
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            // Each further byte adds six bits. For E2 82 AC, cp goes from 2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Rejects characters written in more bytes than they need, such as C0 80 for zero, and
        // values above the Unicode range.
        if (ok && len > 1 &&
            (cp < (len == 2   ? 0x80u
                   : len == 3 ? 0x800u
                              : 0x10000u) ||
             cp > 0x10FFFF))
            ok = false;
        if (!ok) {
            out.push_back(static_cast<wchar_t>(0xDC00 + c));
            // Only the one bad byte is consumed, and decoding restarts at the next. C3 41 gives
            // U+DCC3 followed by 'A'.
            ++i;
        } else {
            out.push_back(static_cast<wchar_t>(cp));
            i += static_cast<std::size_t>(len);
        }
    }
    return out;
}

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

int AnsiCompareText(const std::string& a, const std::string& b) {
    locale_t loc = SystemLocale();
    // Both texts are widened so that case folding works on whole characters, not on UTF-8 bytes.
    // The string lists use this order for sorting, Find and name lookup, so a change here affects
    // all of them.
    std::wstring wa = Widen(a), wb = Widen(b);
    for (auto& c : wa) c = static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), loc));
    for (auto& c : wb) c = static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), loc));
    return Sign(wcscoll_l(wa.c_str(), wb.c_str(), loc));
}

int AnsiCompareStr(const std::string& a, const std::string& b) {
    locale_t loc = SystemLocale();
    std::wstring wa = Widen(a), wb = Widen(b);
    // Wide strings go in by c_str(), so the comparison stops at the first zero character. Sign
    // reduces the result to -1, 0 or 1.
    return Sign(wcscoll_l(wa.c_str(), wb.c_str(), loc));
}

std::string TrimLeft(const std::string& s) {
    // Control characters and zero bytes are dropped as well as spaces. The unsigned cast matters:
    // as negative chars, UTF-8 bytes would count as below ' '. If all is blank, i equals the size
    // and substr gives an empty string.
    std::size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
    return s.substr(i);
}

std::string TrimRight(const std::string& s) {
    std::size_t n = s.size();
    while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= ' ') --n;
    return s.substr(0, n);
}

std::string Trim(const std::string& s) { return TrimLeft(TrimRight(s)); }

std::string AnsiQuotedStr(const std::string& s, char quote) {
    // Inner quotes are doubled so that AnsiExtractQuotedStr can tell them from the closing one:
    // a"b becomes "a""b".
    std::string r(1, quote);
    for (char c : s) {
        r += c;
        if (c == quote) r += c;
    }
    r += quote;
    return r;
}

std::string QuotedStr(const std::string& s) { return AnsiQuotedStr(s, '\''); }

std::string AnsiExtractQuotedStr(const std::string& text, std::size_t& pos, char quote) {
    // The text ends at its first zero byte, as a zero-terminated string would.
    std::size_t end = text.find('\0');
    if (end == std::string::npos) end = text.size();
    // If pos is not on a quote, the result is empty and pos stays unchanged.
    if (pos >= end || text[pos] != quote) return {};
    std::size_t p = pos + 1;
    std::string result;
    bool closed = false;
    while (p < end) {
        if (text[p] == quote) {
            // Two quotes in a row stand for one and do not close the text. From "a""b",c at pos 0
            // the result is a"b, and pos ends at 6, on the comma.
            if (p + 1 < end && text[p + 1] == quote) {
                result += quote;
                p += 2;
                continue;
            }
            ++p;
            closed = true;
            break;
        }
        result += text[p++];
    }
    // Without a closing quote the run-time drops the last character.
    if (!closed && !result.empty()) result.pop_back();
    // pos now stands just behind the closing quote, or at the end of the text if there was none.
    pos = p;
    return result;
}

// --- numbers -----------------------------------------------------------------

std::string IntToStr(std::int64_t value) { return std::to_string(value); }
std::string UIntToStr(std::uint64_t value) { return std::to_string(value); }

std::string IntToHex(std::int64_t value, int digits) {
    static const char* hex = "0123456789ABCDEF";
    // Shifting an unsigned copy lets the loop reach zero for negative values too; -1 gives sixteen
    // F digits.
    std::uint64_t v = static_cast<std::uint64_t>(value);
    std::string r;
    // The body runs at least once, so zero gives "0". digits is a minimum width: 255 with 4 gives
    // "00FF", and longer results are not cut.
    do {
        r.insert(r.begin(), hex[v & 15]);
        v >>= 4;
    } while (v != 0);
    while (static_cast<int>(r.size()) < digits) r.insert(r.begin(), '0');
    return r;
}

namespace {

bool ParseInt(const std::string& s, std::int64_t& out, std::int64_t lo, std::int64_t hi) {
    std::string t = Trim(s);
    std::size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    int base = 10;
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix without digits, like an empty text, is not a number.
    if (i >= t.size()) return false;
    unsigned long long v = 0;
    for (; i < t.size(); ++i) {
        int d;
        char c = t[i];
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        // Tested before the multiplication, as the unsigned value would wrap unnoticed. With base
        // 10 and digit 5 the limit for v is 1844674407370955161, which leads exactly to the
        // largest 64-bit value.
        if (v > (~0ULL - static_cast<unsigned>(d)) / static_cast<unsigned>(base)) return false;
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    long double value = neg ? -static_cast<long double>(v) : static_cast<long double>(v);
    if (value < static_cast<long double>(lo) || value > static_cast<long double>(hi)) return false;
    // The negation is done unsigned because the lowest value has no positive signed counterpart:
    // for v = 2^63, 0 - v is again 2^63, which converts to INT64_MIN. out is written only on
    // success.
    out = neg ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
    return true;
}

}  // namespace

std::int64_t StrToInt64(const std::string& s) {
    std::int64_t v;
    if (!ParseInt(s, v, INT64_MIN, INT64_MAX))
        throw EConvertError("'" + s + "' is not a valid integer value");
    return v;
}

int StrToInt(const std::string& s) {
    std::int64_t v;
    if (!ParseInt(s, v, INT32_MIN, INT32_MAX))
        throw EConvertError("'" + s + "' is not a valid integer value");
    // ParseInt has already held v to the 32-bit bounds, so the cast loses nothing.
    return static_cast<int>(v);
}

int StrToIntDef(const std::string& s, int fallback) {
    std::int64_t v;
    // The fallback covers malformed text and numbers outside the int range alike; nothing is
    // thrown for either.
    return ParseInt(s, v, INT32_MIN, INT32_MAX) ? static_cast<int>(v) : fallback;
}

}  // namespace vcl
