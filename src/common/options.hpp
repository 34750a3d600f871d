#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// One option of a command line. The checker and the merge read theirs by
// one rule:
// - an option that takes a value is given as `--name VALUE` or
//   `--name=VALUE` (a short name, `-o VALUE`, takes the next argument);
// - `--` ends the options: every argument after it is an operand, even one
//   that starts with a dash;
// - `-` alone is an operand (standard input, where the program reads it);
// - an option given twice is a usage error, as are an unknown option, a
//   missing value and a value given to an option that takes none;
// - an option whose value may be left out takes it as `--name=VALUE` only.
struct OptionRule {
    std::string_view name;             // "--obj"
    std::string_view short_name = {};  // "-o", or empty
    // What the value is, for the message of a missing one ("a file name");
    // empty for an option that takes no value.
    std::string_view value = {};
    // The value may be left out; given, it is given as `--name=VALUE`.
    bool value_optional = false;
};

// An argument as read: an option (by its index in the rules, with its
// value), or an operand.
struct Argument {
    bool is_option = false;
    std::size_t option = 0;
    std::string_view text;  // the option's value, or the operand
    bool valued = false;    // an option given with its value
};

class OptionReader {
public:
    OptionReader(int argc, const char* const* argv, std::span<const OptionRule> rules);

    // The next argument, or nothing at the end of the command line or at
    // a usage error (then error() says what is wrong).
    std::optional<Argument> next();
    const std::string& error() const { return error_; }

private:
    std::optional<Argument> fail(std::string message);
    std::optional<Argument> take(std::size_t option, std::string_view typed, std::optional<std::string_view> value);

    int argc_;
    const char* const* argv_;
    std::span<const OptionRule> rules_;
    int next_ = 1;
    bool operands_only_ = false;
    std::vector<std::optional<std::string>> given_;  // each option's value once given ("" for a flag)
    std::string error_;
};

}  // namespace common
