#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "scene/block_copy.hpp"

namespace scene {

// The longest text of an int, that of INT_MIN.
inline constexpr std::size_t max_decimal_length = 11;

// Writes value as printf's %d does and returns the end of the text; the
// destination must have room for max_decimal_length bytes.
char* write_decimal(char* destination, int value);

// What printf's %lf gives for a double, formatted once and written as often
// as needed: six decimals, correctly rounded with ties to even, and a minus
// sign whenever the sign bit is set (-0.000000 for negative zero and for
// negative values too small to show).
class FixedText {
public:
    std::string_view view() const { return {chars_.data(), length_}; }
    std::size_t size() const { return length_; }
    char* copy_to(char* destination) const { return copy_in_blocks(destination, chars_.data(), length_); }

private:
    friend FixedText format_fixed6(double value);

    // The longest text, that of -DBL_MAX, and room for the last block copy.
    // Left uninitialised: only the first length_ bytes are ever used.
    std::array<char, 328 + copy_block> chars_;
    std::size_t length_ = 0;
};

FixedText format_fixed6(double value);

}  // namespace scene
