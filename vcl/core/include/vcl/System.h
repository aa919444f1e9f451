// System: the basic types of the platform layer.
//
// Everything in vcl/ lives in namespace vcl. Strings are 8-bit std::string
// holding UTF-8; a string becomes a QString only where a widget draws it.
//
//   vcl::TSet<vcl::TFontStyle> s{vcl::fsBold};
//   if (s.Contains(vcl::fsBold)) ...
//   std::int64_t r = vcl::Round(87.5L);   // 88: halves go to the even neighbour
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "vcl/vcl_core_export.h"

namespace vcl {

// The line break that TStrings::Text and TMemo::Text put between lines.
#ifdef _WIN32
inline constexpr const char* sLineBreak = "\r\n";
#else
inline constexpr const char* sLineBreak = "\n";
#endif

// A date and time: days since 1899-12-30 in the integer part, the time of day
// as the fraction.
using TDateTime = double;

// A set of the values of a small enumeration (ordinals 0..31), stored as bits
// in the ordinal order, as the VCL stores its sets (bit n = ordinal n).
template <class E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> items) {
        for (E e : items) bits_ |= Bit(e);
    }
    static constexpr TSet FromBits(std::uint32_t bits) {
        TSet s;
        s.bits_ = bits;
        return s;
    }
    constexpr std::uint32_t Bits() const { return bits_; }
    constexpr bool Contains(E e) const { return (bits_ & Bit(e)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr TSet& Include(E e) {
        bits_ |= Bit(e);
        return *this;
    }
    constexpr TSet& Exclude(E e) {
        bits_ &= ~Bit(e);
        return *this;
    }
    constexpr TSet operator+(TSet o) const { return FromBits(bits_ | o.bits_); }
    constexpr TSet operator-(TSet o) const { return FromBits(bits_ & ~o.bits_); }
    constexpr TSet operator*(TSet o) const { return FromBits(bits_ & o.bits_); }
    constexpr bool operator==(const TSet&) const = default;

private:
    static constexpr std::uint32_t Bit(E e) { return std::uint32_t{1} << static_cast<unsigned>(e); }
    std::uint32_t bits_ = 0;
};

// Hands each element name of a set written as text to `each`: "[fsBold,
// fsItalic]", "fsBold|fsItalic" and "fsBold fsItalic" all name the same two.
template <class F>
void ForEachSetElement(const std::string& text, F&& each) {
    std::string word;
    auto flush = [&] {
        if (!word.empty()) each(word);
        word.clear();
    };
    for (char c : text) {
        if (c == ',' || c == '[' || c == ']' || c == ' ' || c == '|') flush();
        else word += c;
    }
    flush();
}

// Enumerations by name, as layouts and streams write them: each enumeration
// has one table of its names in declaration order (AlignNames, ...), looked
// up without regard to case. IndexOfName is -1 for a name not in the table.
VCL_CORE_API int IndexOfName(const std::string& ident, const char* const* names, std::size_t count);
template <std::size_t N>
int IndexOfName(const std::string& ident, const char* const (&names)[N]) {
    return IndexOfName(ident, names, N);
}

// The value named ident, or fallback for a name that is not in the table.
template <class E, std::size_t N>
E IdentToEnum(const std::string& ident, const char* const (&names)[N], E fallback) {
    int i = IndexOfName(ident, names);
    return i < 0 ? fallback : static_cast<E>(i);
}

// A names table as a list, for the streaming tables of published properties.
template <std::size_t N>
std::vector<std::string> NameList(const char* const (&names)[N]) {
    return {names, names + N};
}

// Rounds to the nearest 64-bit integer, a value exactly halfway between two
// integers going to the even one (the run-time's Round). Values beyond the
// 64-bit range, infinities and NaN raise EInvalidOp.
VCL_CORE_API std::int64_t Round(long double value);

// Truncates toward zero (the run-time's Trunc); raises EInvalidOp as Round.
VCL_CORE_API std::int64_t Trunc(long double value);

}  // namespace vcl
