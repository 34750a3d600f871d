#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "scene/number_text.hpp"

namespace {

std::string printf_fixed(double value)
{
    char text[512];
    std::snprintf(text, sizeof text, "%lf", value);
    return text;
}

std::string printf_decimal(int value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

// What write_decimal writes, checking that it keeps to its bound.
std::string written_decimal(int value)
{
    char text[scene::max_decimal_length + 8];
    std::fill(std::begin(text), std::end(text), '#');
    const char* end = scene::write_decimal(text, value);
    EXPECT_LE(end - text, static_cast<std::ptrdiff_t>(scene::max_decimal_length));
    EXPECT_EQ(text[scene::max_decimal_length], '#');
    return std::string(static_cast<const char*>(text), end);
}

// Values where a fixed-point formatter typically goes wrong: the sign of zero
// and of values too small to show, exact ties at the sixth decimal (odd
// multiples of 1/128 are exact in binary and end in 5 at the seventh), values
// just beside a tie, carries through all decimals, and the extremes.
const double fixed_cases[] = {
    0.0,
    -0.0,
    1.0,
    -1.0,
    0.5,
    -0.5,
    1e-7,
    -1e-7,
    4.9999999e-7,
    -4.9999999e-7,
    5e-7,
    -5e-7,
    5.0000001e-7,
    1e-300,
    -1e-300,
    DBL_MIN,
    -DBL_MIN,
    DBL_TRUE_MIN,
    -DBL_TRUE_MIN,
    0.0078125,
    -0.0078125,
    0.0234375,
    0.0390625,
    0.0546875,
    -0.9921875,
    0.9921875,
    0.1171875,
    0.5078125,
    0.9999995,
    0.99999949999999994,
    0.9999999,
    -0.9999999,
    9.9999995,
    0.0000015,
    0.0000025,
    0.0000035,
    0.8660254037844386,
    -0.8660254037844386,
    0.7071067811865476,
    6.123233995736766e-17,
    -2.4492935982947064e-16,
    123456.1234565,
    9007199254740991.0,
    -9007199254740991.0,
    9007199254740992.0,
    1e20,
    -1e20,
    DBL_MAX,
    -DBL_MAX,
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
};

TEST(FixedText, GivesPrintfBytesOnTheHardCases)
{
    for (const double value : fixed_cases) {
        EXPECT_EQ(scene::format_fixed6(value).view(), printf_fixed(value)) << "value " << value;
    }
}

TEST(FixedText, GivesPrintfBytesForEveryOddMultipleOfOne128thInTheUnitRange)
{
    for (int k = -127; k <= 127; k += 2) {
        const double value = k / 128.0;
        EXPECT_EQ(scene::format_fixed6(value).view(), printf_fixed(value)) << "k " << k;
    }
}

TEST(FixedText, GivesPrintfBytesOnRandomCoefficientsAndBitPatterns)
{
    std::mt19937_64 random(20261222);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<std::uint64_t> bits(0, std::numeric_limits<std::uint64_t>::max());
    for (int round = 0; round < 200000; ++round) {
        const double coefficient = unit(random);
        ASSERT_EQ(scene::format_fixed6(coefficient).view(), printf_fixed(coefficient)) << coefficient;
        // Any bit pattern but NaN, whose sign printf shows in its own way.
        const double pattern = std::bit_cast<double>(bits(random));
        if (!std::isnan(pattern)) {
            ASSERT_EQ(scene::format_fixed6(pattern).view(), printf_fixed(pattern)) << pattern;
        }
    }
}

TEST(DecimalText, GivesPrintfBytes)
{
    const int cases[] = {0, 1, -1, 9, 10, 11, 99, 100, 101, 999999, 1000000, INT_MAX, INT_MIN, INT_MIN + 1};
    for (const int value : cases) {
        EXPECT_EQ(written_decimal(value), printf_decimal(value));
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<int> any(INT_MIN, INT_MAX);
    for (int round = 0; round < 100000; ++round) {
        const int value = any(random);
        ASSERT_EQ(written_decimal(value), printf_decimal(value));
    }
}

}  // namespace
