// Format: the run-time's formatting of arguments into a pattern.
#include <cmath>
#include <cstdio>

#include "vcl/SysUtils.h"

namespace vcl {

namespace {

// Declared noreturn so that a branch which ends here need not give its variables a value, as with
// v under 'x'.
[[noreturn]] void Invalid(const std::string& fmt) {
    throw EConvertError("Format '" + fmt + "' invalid or incompatible with argument");
}

std::string Digits(std::uint64_t v) { return std::to_string(v); }

std::string Grouped(const std::string& fixed) {
    // fixed: [-]ddd[.ddd]; thousands separated by commas.
    std::size_t start = fixed[0] == '-' ? 1 : 0;
    // Without a point, the whole part runs to the end of the text.
    std::size_t dot = fixed.find('.');
    std::size_t intEnd = dot == std::string::npos ? fixed.size() : dot;
    std::string out = fixed.substr(0, start);
    std::string digits = fixed.substr(start, intEnd - start);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the number of digits still to come is a multiple of three:
        // "-1234567.89" becomes "-1,234,567.89". The sign is set aside first so that it does not
        // count as a digit.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    out += fixed.substr(intEnd);
    return out;
}

std::string Scientific(long double v, int prec) {
    // Mantissa with prec significant digits, exponent "E+ddd" of at least 3.
    if (prec < 1) prec = 1;
    if (prec > 18) prec = 18;
    char buf[128];
    // The C conversion counts digits after the point, hence prec - 1: 1234 with prec 4 prints as
    // 1.234E+03, and the padding below makes it 1.234E+003.
    std::snprintf(buf, sizeof buf, "%.*LE", prec - 1, v);
    std::string s = buf;
    std::size_t e = s.find('E');
    // Infinity and NaN print without an exponent and are returned as they are.
    if (e == std::string::npos) return s;
    std::string mant = s.substr(0, e);
    char sign = s[e + 1];
    std::string exp = s.substr(e + 2);
    while (exp.size() < 3) exp.insert(exp.begin(), '0');
    return mant + "E" + sign + exp;
}

std::string General(long double v, int prec) {
    // An unusable precision falls back to 15 here, whereas Scientific moves it to the nearest
    // limit.
    if (prec < 1 || prec > 18) prec = 15;
    char buf[128];
    // %Lg drops trailing zeros and changes to exponent form when the exponent is below -4 or not
    // below prec. The exponent then loses its plus-side padding: 1e-05 becomes 1E-5, with at least
    // one digit kept.
    std::snprintf(buf, sizeof buf, "%.*Lg", prec, v);
    std::string s = buf;
    std::size_t e = s.find('e');
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e);
        char sign = s[e + 1];
        std::string exp = s.substr(e + 2);
        while (exp.size() > 1 && exp[0] == '0') exp.erase(exp.begin());
        s = mant + "E" + sign + exp;
    }
    return s;
}

}  // namespace

// Each conversion reads, in this order, an optional index with ':', a '-', a width, a '.' with a
// precision, and the type letter. Literal text and "%%" use up no argument.
std::string Format(const std::string& fmt, const std::vector<TVarRec>& args) {
    std::string out;
    std::size_t argIndex = 0;
    std::size_t i = 0;
    while (i < fmt.size()) {
        char c = fmt[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i < fmt.size() && fmt[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // Reads digits, or takes the next argument for '*', which must be an Int and moves
        // argIndex on. Returns false and leaves value alone when neither is there, so the caller's
        // -1 still means not given.
        auto readNumber = [&](int& value) -> bool {
            if (i < fmt.size() && fmt[i] == '*') {
                ++i;
                if (argIndex >= args.size())
                    throw EConvertError("No argument for format '" + fmt + "'");
                const TVarRec& a = args[argIndex++];
                if (a.kind_ != TVarRec::Kind::Int) Invalid(fmt);
                value = static_cast<int>(a.i_);
                return true;
            }
            if (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
                value = 0;
                while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9')
                    value = value * 10 + (fmt[i++] - '0');
                return true;
            }
            return false;
        };
        // The first number may be an index or a width, and only a ':' after it tells which: "%1:d"
        // takes argument 1, "%8d" has width 8.
        int number = -1;
        bool haveNumber = readNumber(number);
        if (haveNumber && i < fmt.size() && fmt[i] == ':') {
            // Indexes count from 0, and later conversions go on from the new place: "%1:d %d"
            // prints arguments 1 and 2, and "%0:s %0:s" repeats the first. An index past the end
            // is caught when the argument is fetched.
            argIndex = static_cast<std::size_t>(number);
            ++i;
            haveNumber = false;
            number = -1;
        }
        bool left = false;
        if (!haveNumber && i < fmt.size() && fmt[i] == '-') {
            left = true;
            ++i;
        }
        int width = -1;
        if (haveNumber) width = number;
        else readNumber(width);
        int prec = -1;
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            // A '.' with no number after it means precision 0, not a missing one.
            prec = 0;
            readNumber(prec);
        }
        if (i >= fmt.size()) Invalid(fmt);
        // Type letters work in either case.
        char type = static_cast<char>(fmt[i] >= 'A' && fmt[i] <= 'Z' ? fmt[i] - 'A' + 'a' : fmt[i]);
        ++i;
        if (argIndex >= args.size()) throw EConvertError("No argument for format '" + fmt + "'");
        const TVarRec& a = args[argIndex++];
        std::string field;
        using K = TVarRec::Kind;
        switch (type) {
        case 'd': {
            if (a.kind_ != K::Int && a.kind_ != K::UInt) Invalid(fmt);
            bool neg = a.kind_ == K::Int && a.i_ < 0;
            // The magnitude is taken in unsigned arithmetic, because negating the lowest signed
            // value would overflow.
            std::uint64_t mag = a.kind_ == K::UInt ? a.u_
                                : neg              ? 0 - static_cast<std::uint64_t>(a.i_)
                                                   : static_cast<std::uint64_t>(a.i_);
            // For integers the precision is the least number of digits. The sign is added after
            // the padding, so "%.3d" prints -7 as -007.
            std::string d = Digits(mag);
            while (prec > 0 && static_cast<int>(d.size()) < prec) d.insert(d.begin(), '0');
            field = (neg ? "-" : "") + d;
            break;
        }
        case 'u': {
            // A signed value that fits 32 bits is seen as a 32-bit one, so -1 prints as
            // 4294967295; outside that range all 64 bits count. 'x' follows the same rule.
            if (a.kind_ == K::UInt) field = Digits(a.u_);
            else if (a.kind_ == K::Int)
                field = Digits(a.i_ >= INT32_MIN && a.i_ <= INT32_MAX
                                   ? static_cast<std::uint32_t>(a.i_)
                                   : static_cast<std::uint64_t>(a.i_));
            else Invalid(fmt);
            while (prec > 0 && static_cast<int>(field.size()) < prec)
                field.insert(field.begin(), '0');
            break;
        }
        case 'x': {
            std::uint64_t v;
            if (a.kind_ == K::UInt) v = a.u_;
            else if (a.kind_ == K::Int)
                v = a.i_ >= INT32_MIN && a.i_ <= INT32_MAX ? static_cast<std::uint32_t>(a.i_)
                                                           : static_cast<std::uint64_t>(a.i_);
            else Invalid(fmt);
            field = IntToHex(static_cast<std::int64_t>(v), prec > 0 ? prec : 0);
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            // Integers are not converted: "%f" with an Int argument throws.
            if (a.kind_ != K::Float) Invalid(fmt);
            long double v = a.f_;
            if (type == 'e') {
                field = Scientific(v, prec < 0 ? 15 : prec);
            } else if (type == 'g') {
                field = General(v, prec < 0 ? 15 : prec);
            } else {
                char buf[512];
                // Two decimals unless a precision is given, and at most 18. 'n' and 'm' add the
                // commas and no currency sign, so 1234.5 prints as 1,234.50.
                std::snprintf(buf, sizeof buf, "%.*Lf", prec < 0 ? 2 : std::min(prec, 18), v);
                field = buf;
                if (type != 'f') field = Grouped(field);
            }
            break;
        }
        case 'p': {
            if (a.kind_ != K::Pointer) Invalid(fmt);
            // Padded to the full width of a pointer, 16 digits on a 64-bit system.
            field = IntToHex(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(a.p_)),
                             static_cast<int>(sizeof(void*) * 2));
            break;
        }
        case 's': {
            if (a.kind_ != K::String) Invalid(fmt);
            field = a.s_;
            // For strings the precision is a maximum length in bytes: "%.3s" cuts "abcdef" to
            // "abc".
            if (prec >= 0 && static_cast<int>(field.size()) > prec)
                field.resize(static_cast<std::size_t>(prec));
            break;
        }
        default: Invalid(fmt);
        }
        // Width only pads, with spaces, and never cuts: "%5d" prints 42 after three spaces, "%-5d"
        // before them. A zero or negative width from '*' has no effect.
        if (width > 0 && static_cast<int>(field.size()) < width) {
            std::string pad(static_cast<std::size_t>(width) - field.size(), ' ');
            field = left ? field + pad : pad + field;
        }
        out += field;
    }
    return out;
}

std::string Format(const std::string& fmt, std::initializer_list<TVarRec> args) {
    return Format(fmt, std::vector<TVarRec>(args));
}

}  // namespace vcl
