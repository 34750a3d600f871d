#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "body/angle_arithmetic.hpp"
#include "body/lattice.hpp"

namespace {

using body::emulated_angle;
using body::emulated_product;
using body::long_double_angle;
using body::long_double_product;

constexpr std::uint32_t largest_int = std::numeric_limits<std::int32_t>::max();

// Counts the values where an emulation's bits differ from long double's and
// keeps the first few, described, for the failure message.
class Comparison {
public:
    template <class Describe>
    void compare(double emulated, double expected, const char* arithmetic, Describe describe)
    {
        ++compared_;
        if (std::bit_cast<std::uint64_t>(emulated) != std::bit_cast<std::uint64_t>(expected) && ++differing_ <= 5) {
            examples_.precision(17);
            describe(examples_);
            examples_ << " (" << arithmetic << "): " << emulated << " instead of " << expected << "\n";
        }
    }
    long compared() const { return compared_; }
    long differing() const { return differing_; }
    std::string examples() const { return examples_.str(); }

private:
    long compared_ = 0;
    long differing_ = 0;
    std::ostringstream examples_;
};

// Both integer arithmetics, each against long double.
void compare_angle(Comparison& comparison, double numerator, std::uint32_t divisor, std::uint32_t multiplier)
{
    const double expected = long_double_angle(numerator, divisor, multiplier);
    const auto describe = [&](std::ostream& out) {
        out << (numerator == body::pi_value ? "polar " : "azimuth ") << multiplier << "/" << divisor;
    };
    comparison.compare(emulated_angle<body::WordPair>(numerator, divisor, multiplier), expected, "words", describe);
#if ELLIPSOID_HAS_INT128
    comparison.compare(emulated_angle<body::BuiltinWide>(numerator, divisor, multiplier), expected, "int128", describe);
#endif
}

void compare_product(Comparison& comparison, double a, double b)
{
    const double expected = long_double_product(a, b);
    const auto describe = [&](std::ostream& out) { out << a << " * " << b; };
    comparison.compare(emulated_product<body::WordPair>(a, b), expected, "words", describe);
#if ELLIPSOID_HAS_INT128
    comparison.compare(emulated_product<body::BuiltinWide>(a, b), expected, "int128", describe);
#endif
}

// The node (i, j) of a lattice: its two angles and its two products of
// function results.
void compare_node(Comparison& comparison, int stacks, int slices, int i, int j)
{
    const auto polar_steps = static_cast<std::uint32_t>(stacks) + 1;
    const auto slice = static_cast<std::uint32_t>(j);
    const auto stack = static_cast<std::uint32_t>(i) + 1;
    compare_angle(comparison, body::two_pi_value, static_cast<std::uint32_t>(slices), slice);
    compare_angle(comparison, body::pi_value, polar_steps, stack);
    const double theta = long_double_angle(body::two_pi_value, static_cast<std::uint32_t>(slices), slice);
    const double sin_phi = std::sin(long_double_angle(body::pi_value, polar_steps, stack));
    compare_product(comparison, std::cos(theta), sin_phi);
    compare_product(comparison, std::sin(theta), sin_phi);
}

void expect_identical(const Comparison& comparison, long at_least)
{
    EXPECT_GE(comparison.compared(), at_least);
    EXPECT_EQ(comparison.differing(), 0) << "of " << comparison.compared() << "\n" << comparison.examples();
}

class ExtendedEmulation : public testing::Test {
protected:
    void SetUp() override
    {
        if (!body::long_double_is_extended) {
            GTEST_SKIP() << "long double has no 64-bit significand here to compare with";
        }
    }
};

// Every angle of the lattices up to 2000 x 2000: each azimuth j / slices and
// each polar step (i + 1) / (stacks + 1).
TEST_F(ExtendedEmulation, EveryAngleOfTheLatticesUpTo2000IsTheLongDoubleOne)
{
    Comparison comparison;
    for (std::uint32_t slices = 3; slices <= 2000; ++slices) {
        for (std::uint32_t j = 0; j < slices; ++j) {
            compare_angle(comparison, body::two_pi_value, slices, j);
        }
    }
    for (std::uint32_t stacks = 2; stacks <= 2000; ++stacks) {
        for (std::uint32_t i = 0; i < stacks; ++i) {
            compare_angle(comparison, body::pi_value, stacks + 1, i + 1);
        }
    }
    expect_identical(comparison, 2 * 3999000L);
}

// The products of every sine and cosine those angles give: each lattice of
// slices n and stacks n - 1 pairs every azimuth with a polar angle, and
// together they reach every node's angles up to 2000 x 2000. The lattices up
// to 60 x 60 are compared whole, every node with every other angle.
TEST_F(ExtendedEmulation, EveryFunctionResultOfTheLatticesUpTo2000MultipliesAsInLongDouble)
{
    Comparison comparison;
    for (int slices = 3; slices <= 2001; ++slices) {
        const int stacks = slices - 1;
        for (int j = 0; j < slices; ++j) {
            compare_node(comparison, stacks, slices, j % stacks, j);
        }
    }
    for (int stacks = 2; stacks <= 60; ++stacks) {
        for (int slices = 3; slices <= 60; ++slices) {
            for (int i = 0; i < stacks; ++i) {
                for (int j = 0; j < slices; ++j) {
                    compare_node(comparison, stacks, slices, i, j);
                }
            }
        }
    }
    expect_identical(comparison, 8 * 2000000L);
}

// The larger lattices, up to 2^31 - 1 stacks and slices: their edges and a
// random sample between.
TEST_F(ExtendedEmulation, NodesOfLatticesUpToTheLargestAreTheLongDoubleOnes)
{
    Comparison comparison;
    for (const int size :
         {2001, 4095, 4096, 65535, 65536, 1 << 30, static_cast<int>(largest_int) - 1, static_cast<int>(largest_int)}) {
        for (const int index : {0, 1, 2, size / 4, size / 3, size / 2, size - 2, size - 1}) {
            compare_node(comparison, size, size, index, index);
            compare_node(comparison, size, size, size - 1 - index, index);
        }
    }
    // Quotients whose bits beyond the 64th are a half with a non-zero
    // remainder after it, at multipliers where losing that remainder (a tie,
    // rounded to even) would change the angle.
    const struct {
        std::uint32_t divisor;
        std::uint32_t multiplier;
    } past_a_half[] = {{209934668, 4243}, {345583403, 331}, {545725783, 129}};
    for (const auto& [divisor, multiplier] : past_a_half) {
        compare_angle(comparison, body::two_pi_value, divisor, multiplier);
        compare_angle(comparison, body::pi_value, divisor, multiplier);
    }
    std::mt19937_64 random(20240613);
    std::uniform_int_distribution<int> sizes(2001, static_cast<int>(largest_int));
    for (int sample = 0; sample < 300000; ++sample) {
        const int stacks = sizes(random);
        const int slices = sizes(random);
        const int i = std::uniform_int_distribution<int>(0, stacks - 1)(random);
        const int j = std::uniform_int_distribution<int>(0, slices - 1)(random);
        compare_node(comparison, stacks, slices, i, j);
    }
    expect_identical(comparison, 8 * 300000L);
}

// Products of any two doubles: random significands over every exponent
// range, so that the results include subnormals, underflow to zero,
// overflow and both signs; among them the products whose rounding to 64 bits
// ends on a tie of the rounding to 53 bits, and subnormal factors.
TEST_F(ExtendedEmulation, ProductsOfAnyTwoDoublesRoundTwiceAsInLongDouble)
{
    Comparison comparison;
    std::mt19937_64 random(7);
    long rounded_twice = 0;
    const auto any_double = [&](int least_exponent, int greatest_exponent) {
        const double significand = std::ldexp(static_cast<double>(random() >> 11), -53);
        const int exponent = std::uniform_int_distribution<int>(least_exponent, greatest_exponent)(random);
        const double value = std::ldexp(1.0 + significand, exponent);
        return (random() & 1) != 0 ? -value : value;
    };
    for (int sample = 0; sample < 1000000; ++sample) {
        // One in eight takes a subnormal factor, with a partner that brings
        // the product back among the normal doubles or leaves it below.
        const bool subnormal = sample % 8 == 0;
        const double a = subnormal ? any_double(-1074, -1023) : any_double(-550, 550);
        const double b = subnormal ? any_double(-60, 1100) : any_double(-550, 550);
        compare_product(comparison, a, b);
        rounded_twice += long_double_product(a, b) != a * b ? 1 : 0;
    }
    for (const double edge : {0.0, -0.0, std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::min(),
                              std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity()}) {
        for (const double other : {1.0, -0.5, 0.75, std::numeric_limits<double>::denorm_min(), 1e300, -1e-300}) {
            compare_product(comparison, edge, other);
            compare_product(comparison, other, edge);
        }
    }
    expect_identical(comparison, 2000000L);
    EXPECT_GT(rounded_twice, 100) << "the sample has too few products that double rounding changes";
}

#if ELLIPSOID_HAS_INT128
// The pair of 64-bit words against the compiler's 128-bit integers, on the
// operations the emulation takes from them.
TEST(WideUnsigned, WordPairComputesWhatTheBuiltinIntegersDo)
{
    std::mt19937_64 random(11);
    const auto same = [](const body::WordPair& words, const body::BuiltinWide& builtin) {
        return words.high_word() == builtin.high_word() && words.low_word() == builtin.low_word();
    };
    for (int sample = 0; sample < 100000; ++sample) {
        const std::uint64_t a = random() >> (random() % 64);
        const std::uint64_t b = random() >> (random() % 64);
        ASSERT_TRUE(same(body::WordPair::product(a, b), body::BuiltinWide::product(a, b))) << a << " * " << b;
        const auto words = body::WordPair::from_words(a, b);
        const auto builtin = body::BuiltinWide::from_words(a, b);
        ASSERT_EQ(words.leading_zeros(), builtin.leading_zeros()) << a << ":" << b;
        const int shift = static_cast<int>(random() % 128);
        ASSERT_TRUE(same(words.shifted_left(shift), builtin.shifted_left(shift))) << a << ":" << b << " << " << shift;
        const auto divisor = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, random() >> (32 + random() % 32)));
        std::uint32_t words_remainder = 0;
        std::uint32_t builtin_remainder = 0;
        ASSERT_TRUE(same(words.divided(divisor, words_remainder), builtin.divided(divisor, builtin_remainder)))
            << a << ":" << b << " / " << divisor;
        ASSERT_EQ(words_remainder, builtin_remainder);
    }
    EXPECT_EQ(body::WordPair::from_words(0, 0).leading_zeros(), 128);
}
#endif

}  // namespace
