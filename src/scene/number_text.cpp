#include "scene/number_text.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace scene {

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr char digit_pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// Writes the decimal digits of value so that they end just before end;
// returns where they begin.
char* digits_before(char* end, std::uint64_t value)
{
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

}  // namespace

char* write_decimal(char* destination, int value)
{
    char* cursor = destination;
    // The magnitude as unsigned, so that INT_MIN has one too.
    std::uint32_t magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        *cursor++ = '-';
        magnitude = 0u - magnitude;
    }
    std::size_t length = 1;
    for (std::uint32_t bound = 10; length < 10 && magnitude >= bound; bound *= 10) {
        ++length;
    }
    char* const end = cursor + length;
    char* digit = end;
    while (magnitude >= 100) {
        const std::uint32_t pair = magnitude % 100;
        magnitude /= 100;
        digit -= 2;
        std::memcpy(digit, digit_pairs + std::size_t{2} * pair, 2);
    }
    if (magnitude >= 10) {
        std::memcpy(digit - 2, digit_pairs + std::size_t{2} * magnitude, 2);
    } else {
        *(digit - 1) = static_cast<char>('0' + magnitude);
    }
    return end;
}

FixedText format_fixed6(double value)
{
    FixedText text;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int biased_exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);

    // |value| = significand * 2^-shift exactly. Values of 2^53 and beyond
    // (and infinities and NaNs) are left to the C library: the document
    // never holds them, and exact integer arithmetic would need more bits.
    std::uint64_t significand = 0;
    int shift = 0;
    if (biased_exponent == 0) {
        significand = fraction;
        shift = 1074;
    } else {
        significand = fraction | (std::uint64_t{1} << 52);
        shift = 1075 - biased_exponent;
    }
    if (shift < 0) {
        const int length = std::snprintf(text.chars_.data(), text.chars_.size(), "%lf", value);
        text.length_ = length > 0 ? static_cast<std::size_t>(length) : 0;
        return text;
    }

    // The value in millionths, rounded to nearest with ties to even. The
    // product is below 2^73, so it is exact in 128 bits.
    const Wide scaled = static_cast<Wide>(significand) * 1000000u;
    Wide millionths = 0;
    if (shift == 0) {
        millionths = scaled;
    } else if (shift < 128) {
        millionths = scaled >> shift;
        const Wide rest = scaled & ((Wide{1} << shift) - 1);
        const Wide half = Wide{1} << (shift - 1);
        if (rest > half || (rest == half && (millionths & 1) != 0)) {
            ++millionths;
        }
    }
    // Beyond 127 bits of shift the value is far below half a millionth.

    char scratch[40];
    char* const end = scratch + sizeof scratch;
    char* begin = end;
    std::uint64_t decimals = static_cast<std::uint64_t>(millionths % 1000000u);
    for (int digit = 0; digit < 6; ++digit) {
        *--begin = static_cast<char>('0' + decimals % 10);
        decimals /= 10;
    }
    *--begin = '.';
    begin = digits_before(begin, static_cast<std::uint64_t>(millionths / 1000000u));
    if (negative) {
        *--begin = '-';
    }
    text.length_ = static_cast<std::size_t>(end - begin);
    std::memcpy(text.chars_.data(), begin, text.length_);
    return text;
}

}  // namespace scene
