// Enumeration names; rounding of floating-point values to 64-bit integers.
#include "vcl/System.h"

#include <cmath>

#include "vcl/SysUtils.h"

namespace vcl {

namespace {

constexpr long double kTwo63 = 9223372036854775808.0L;

std::int64_t ToInt64(long double integral) {
    // integral holds an integer value; the 64-bit range is [-2^63, 2^63).
    if (!(integral >= -kTwo63 && integral < kTwo63))
        throw EInvalidOp("Invalid floating point operation");
    return static_cast<std::int64_t>(integral);
}

}  // namespace

int IndexOfName(const std::string& ident, const char* const* names, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (SameText(ident, names[i])) return static_cast<int>(i);
    return -1;
}

std::int64_t Round(long double value) {
    if (!std::isfinite(value)) throw EInvalidOp("Invalid floating point operation");
    long double lower = std::floor(value);
    long double diff = value - lower;  // exact for long double in [0, 1)
    long double result = lower;
    if (diff > 0.5L) {
        result = lower + 1;
    } else if (diff == 0.5L) {
        // Halfway: the even neighbour.
        if (std::fmod(lower, 2.0L) != 0) result = lower + 1;
    }
    return ToInt64(result);
}

std::int64_t Trunc(long double value) {
    if (!std::isfinite(value)) throw EInvalidOp("Invalid floating point operation");
    return ToInt64(std::trunc(value));
}

}  // namespace vcl
