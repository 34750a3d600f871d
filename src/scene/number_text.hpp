#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace scene {

// Text of one number, formatted once and written as often as needed.
template <std::size_t Capacity>
class NumberText {
public:
    std::string_view view() const { return {chars_.data(), length_}; }

private:
    friend NumberText<24> format_decimal(int value);
    friend NumberText<328> format_fixed6(double value);

    std::array<char, Capacity> chars_{};
    std::size_t length_ = 0;
};

// What printf's %d gives for an int.
using DecimalText = NumberText<24>;
// What printf's %lf gives for a double: six decimals, correctly rounded with
// ties to even, a minus sign whenever the sign bit is set. The capacity holds
// the longest such text, that of -DBL_MAX.
using FixedText = NumberText<328>;

DecimalText format_decimal(int value);
FixedText format_fixed6(double value);

}  // namespace scene
