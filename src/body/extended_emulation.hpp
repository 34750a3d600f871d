#pragma once

#include <cstdint>

#include "body/wide_unsigned.hpp"

namespace body {

// The values x87 extended precision gives, formed by integer arithmetic on
// the significands: every operation's exact result is rounded to a 64-bit
// significand (to nearest, ties to even), and the result is rounded once
// more, to double, when it is stored. Wide is WordPair or BuiltinWide.

// (numerator / divisor) * multiplier, the angle of a lattice node.
// numerator: a positive normal double; divisor: at least 1.
template <class Wide>
double emulated_angle(double numerator, std::uint32_t divisor, std::uint32_t multiplier);

// a * b: the product of two function results.
template <class Wide>
double emulated_product(double a, double b);

}  // namespace body
