#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/token.hpp"

namespace merge {

// A token of a setting's value, as much of it as its arithmetic needs.
struct ValueToken {
    language::Tok kind = language::Tok::end;
    double number = 0.0;  // of a number
};

// The value of a setting that is arithmetic of numbers (+, -, *, / and
// parentheses, as the checker reckons them): 0.0005 * 2 is 0.001. None for
// any other value (a reference to a constant, a vector) or one that does
// not evaluate (a division by zero).
std::optional<double> arithmetic_value(const std::vector<ValueToken>& tokens);

// The value of the setting `word` as it is written at the end of `text`,
// which ends with the setting (what comes before it, comments and blank
// lines, is not looked at): between its braces, each run of blanks and
// line ends one space. Empty where the text does not end so.
std::string written_value(std::string_view text, std::string_view word);

}  // namespace merge
