#pragma once

#include <cstdint>
#include <limits>

#include "body/extended_emulation.hpp"

namespace body {

// The lattice's angles and products of function results are formed with a
// 64-bit significand: natively in long double where it is x87 extended
// precision, elsewhere by the integer emulation. The build chooses
// (ELLIPSOID_PORTABLE_ANGLES, from ELLIPSOID_ANGLES); without a choice,
// long double where it is exact.

inline constexpr bool long_double_is_extended = std::numeric_limits<long double>::digits == 64;

#ifdef ELLIPSOID_PORTABLE_ANGLES
inline constexpr bool portable_angles = ELLIPSOID_PORTABLE_ANGLES != 0;
#else
inline constexpr bool portable_angles = !long_double_is_extended;
#endif

static_assert(portable_angles || long_double_is_extended,
              "native angles need long double with a 64-bit significand (x87 extended precision); "
              "elsewhere its angles and printed signs of zero differ: configure with ELLIPSOID_ANGLES=auto "
              "or portable");

// (numerator / divisor) * multiplier, quotient and product in long double.
inline double long_double_angle(double numerator, std::uint32_t divisor, std::uint32_t multiplier)
{
    using Long = long double;
    return static_cast<double>((static_cast<Long>(numerator) / static_cast<Long>(divisor)) *
                               static_cast<Long>(multiplier));
}

inline double long_double_product(double a, double b)
{
    return static_cast<double>(static_cast<long double>(a) * static_cast<long double>(b));
}

// The angle is rounded to double once, at the end.
inline double extended_angle(double numerator, std::uint32_t divisor, std::uint32_t multiplier)
{
    if constexpr (portable_angles) {
        return emulated_angle<Wide>(numerator, divisor, multiplier);
    } else {
        return long_double_angle(numerator, divisor, multiplier);
    }
}

inline double extended_product(double a, double b)
{
    if constexpr (portable_angles) {
        return emulated_product<Wide>(a, b);
    } else {
        return long_double_product(a, b);
    }
}

}  // namespace body
