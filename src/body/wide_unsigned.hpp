#pragma once

#include <bit>
#include <cstdint>

namespace body {

// Unsigned 128-bit integers with the few operations the extended-precision
// emulation needs: a full 64 x 64-bit product, a division by a 32-bit
// divisor with its remainder, a left shift and the leading-zero count. Two
// implementations with one interface: two 64-bit words, which every
// compiler has, and the compiler's own 128-bit type where it has one.

// The leading zeros of the 128-bit value high:low (128 for zero).
constexpr int leading_zeros_of(std::uint64_t high, std::uint64_t low)
{
    return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(low);
}

struct WordPair {
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    static constexpr WordPair from_words(std::uint64_t high, std::uint64_t low) { return {high, low}; }

    static constexpr WordPair product(std::uint64_t a, std::uint64_t b)
    {
        constexpr std::uint64_t half_mask = 0xFFFFFFFFu;
        const std::uint64_t a_low = a & half_mask;
        const std::uint64_t a_high = a >> 32;
        const std::uint64_t b_low = b & half_mask;
        const std::uint64_t b_high = b >> 32;
        const std::uint64_t low_low = a_low * b_low;
        const std::uint64_t high_low = a_high * b_low;
        const std::uint64_t low_high = a_low * b_high;
        // The middle column: neither partial product's half can overflow it.
        const std::uint64_t middle = (low_low >> 32) + (high_low & half_mask) + (low_high & half_mask);
        return {a_high * b_high + (high_low >> 32) + (low_high >> 32) + (middle >> 32),
                (middle << 32) | (low_low & half_mask)};
    }

    // Long division in 32-bit digits: each partial dividend is below
    // divisor * 2^32, so it fits in 64 bits.
    constexpr WordPair divided(std::uint32_t divisor, std::uint32_t& remainder) const
    {
        const std::uint64_t digits[4] = {high >> 32, high & 0xFFFFFFFFu, low >> 32, low & 0xFFFFFFFFu};
        std::uint64_t quotient[4] = {};
        std::uint64_t rest = 0;
        for (int k = 0; k < 4; ++k) {
            const std::uint64_t partial = (rest << 32) | digits[k];
            quotient[k] = partial / divisor;
            rest = partial % divisor;
        }
        remainder = static_cast<std::uint32_t>(rest);
        return {(quotient[0] << 32) | quotient[1], (quotient[2] << 32) | quotient[3]};
    }

    // 0 <= count < 128.
    constexpr WordPair shifted_left(int count) const
    {
        if (count == 0) {
            return *this;
        }
        if (count >= 64) {
            return {low << (count - 64), 0};
        }
        return {(high << count) | (low >> (64 - count)), low << count};
    }

    constexpr int leading_zeros() const { return leading_zeros_of(high, low); }
    constexpr std::uint64_t high_word() const { return high; }
    constexpr std::uint64_t low_word() const { return low; }
};

#ifdef __SIZEOF_INT128__
#define ELLIPSOID_HAS_INT128 1

struct BuiltinWide {
    __extension__ typedef unsigned __int128 Value;
    Value value = 0;

    static constexpr BuiltinWide from_words(std::uint64_t high, std::uint64_t low)
    {
        return {(static_cast<Value>(high) << 64) | low};
    }
    static constexpr BuiltinWide product(std::uint64_t a, std::uint64_t b) { return {static_cast<Value>(a) * b}; }

    constexpr BuiltinWide divided(std::uint32_t divisor, std::uint32_t& remainder) const
    {
        remainder = static_cast<std::uint32_t>(value % divisor);
        return {value / divisor};
    }

    constexpr BuiltinWide shifted_left(int count) const { return {value << count}; }
    constexpr int leading_zeros() const { return leading_zeros_of(high_word(), low_word()); }
    constexpr std::uint64_t high_word() const { return static_cast<std::uint64_t>(value >> 64); }
    constexpr std::uint64_t low_word() const { return static_cast<std::uint64_t>(value); }
};

using Wide = BuiltinWide;
#else
#define ELLIPSOID_HAS_INT128 0
using Wide = WordPair;
#endif

}  // namespace body
