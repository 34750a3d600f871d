#include "body/extended_emulation.hpp"

#include <bit>
#include <cmath>

namespace body {

namespace {

constexpr std::uint64_t fraction_mask = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t implicit_bit = std::uint64_t{1} << 52;
constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t infinity_bits = 0x7FF0000000000000;

// A finite double as significand * 2^exponent, the significand an integer.
struct Unpacked {
    bool negative = false;
    std::uint64_t significand = 0;
    int exponent = 0;
};

Unpacked unpacked(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    const bool negative = (bits & sign_bit) != 0;
    if (biased == 0) {
        return {negative, bits & fraction_mask, -1074};
    }
    return {negative, (bits & fraction_mask) | implicit_bit, biased - 1075};
}

// significand * 2^exponent with the significand's top bit set: a value in
// x87 extended precision (whose exponent range no double product leaves).
struct Extended {
    std::uint64_t significand = 0;
    int exponent = 0;
};

// Rounds to nearest, ties to even, at the given bit: the kept bits, and
// whether the dropped ones (with an inexact tail below them) round them up.
bool rounds_up(std::uint64_t kept, std::uint64_t dropped, std::uint64_t half, bool inexact_tail)
{
    return dropped > half || (dropped == half && (inexact_tail || (kept & 1) != 0));
}

// value * 2^exponent, plus less than one unit of value's last bit where
// inexact, rounded to a 64-bit significand. value is not zero.
template <class Wide>
Extended rounded_to_extended(const Wide& value, int exponent, bool inexact)
{
    const int zeros = value.leading_zeros();
    const Wide normal = value.shifted_left(zeros);
    Extended result{normal.high_word(), exponent + 64 - zeros};
    if (rounds_up(result.significand, normal.low_word(), sign_bit, inexact) && ++result.significand == 0) {
        result = {sign_bit, result.exponent + 1};
    }
    return result;
}

// The store to double: rounds to 53 bits, or to fewer where the value falls
// below the normal doubles, once from the 64-bit significand.
double stored(bool negative, Extended value)
{
    // The leading bit's weight is 2^(exponent + 63); doubles below 2^-1022
    // keep the bits down to 2^-1074 only.
    const int leading = value.exponent + 63;
    const int dropped = leading >= -1022 ? 11 : -1074 - value.exponent;
    std::uint64_t bits = 0;
    if (dropped < 64) {
        const std::uint64_t kept = value.significand >> dropped;
        const std::uint64_t rest = value.significand & ((std::uint64_t{1} << dropped) - 1);
        const std::uint64_t mantissa = kept + (rounds_up(kept, rest, std::uint64_t{1} << (dropped - 1), false) ? 1 : 0);
        // A normal mantissa's implicit bit adds one to the exponent field;
        // a carry out of the mantissa moves it up by one more.
        bits = leading >= -1022 ? (static_cast<std::uint64_t>(leading + 1022) << 52) + mantissa : mantissa;
        bits = bits < infinity_bits ? bits : infinity_bits;
    } else if (dropped == 64 && value.significand > sign_bit) {
        bits = 1;  // more than half the least subnormal
    }
    return std::bit_cast<double>(bits | (negative ? sign_bit : 0));
}

}  // namespace

template <class Wide>
double emulated_angle(double numerator, std::uint32_t divisor, std::uint32_t multiplier)
{
    if (multiplier == 0) {
        return 0.0;
    }
    const Unpacked constant = unpacked(numerator);
    // The significand times 2^64 over the divisor keeps at least 85 bits,
    // and the remainder tells whether any more would follow.
    std::uint32_t remainder = 0;
    const Wide quotient = Wide::from_words(constant.significand, 0).divided(divisor, remainder);
    const Extended step = rounded_to_extended(quotient, constant.exponent - 64, remainder != 0);
    const Extended angle = rounded_to_extended(Wide::product(step.significand, multiplier), step.exponent, false);
    return stored(false, angle);
}

template <class Wide>
double emulated_product(double a, double b)
{
    // Zeros, infinities and NaNs: the double product is the extended one.
    if (a == 0 || b == 0 || !std::isfinite(a) || !std::isfinite(b)) {
        return a * b;
    }
    const Unpacked x = unpacked(a);
    const Unpacked y = unpacked(b);
    const Extended product =
        rounded_to_extended(Wide::product(x.significand, y.significand), x.exponent + y.exponent, false);
    return stored(x.negative != y.negative, product);
}

template double emulated_angle<WordPair>(double, std::uint32_t, std::uint32_t);
template double emulated_product<WordPair>(double, double);
#if ELLIPSOID_HAS_INT128
template double emulated_angle<BuiltinWide>(double, std::uint32_t, std::uint32_t);
template double emulated_product<BuiltinWide>(double, double);
#endif

}  // namespace body
