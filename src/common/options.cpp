/*
 * Turns a command line into a run of options and operands, checked against a table of rules.
 * next() sorts out one argument and hands a known option to take(), which fetches its value and
 * records it; both report a usage error through fail(). The place in argv only moves forward, so a
 * reader serves for one pass.
 */
#include "common/options.hpp"

namespace common {

OptionReader::OptionReader(int argc, const char* const* argv, std::span<const OptionRule> rules)
    : argc_(argc), argv_(argv), rules_(rules), given_(rules.size())
{
}

std::optional<Argument> OptionReader::fail(std::string message)
{
    error_ = std::move(message);
    // Standing at the end makes each later next() give nothing, so the first error is the one
    // kept.
    next_ = argc_;
    return std::nullopt;
}

std::optional<Argument> OptionReader::take(std::size_t option, std::string_view typed,
                                           std::optional<std::string_view> value)
{
    const OptionRule& known = rules_[option];  // the option as the program knows it
    if (known.value.empty() && value) {
        return fail(std::string(typed) + " takes no value: give it as " + std::string(typed) + " alone");
    }
    if (!known.value.empty() && !value && !known.value_optional) {
        if (next_ >= argc_) {
            return fail(std::string(typed) + " needs " + std::string(known.value));
        }
        // The next argument is taken whatever it looks like: `-o --obj` gives -o the value
        // `--obj`.
        value = argv_[next_++];
    }
    std::optional<std::string>& earlier = given_[option];
    if (earlier) {
        const std::string values = known.value.empty() || known.value_optional
                                       ? std::string()
                                       : " (" + *earlier + ", then " + std::string(*value) + ")";
        return fail(std::string(typed) + " is given twice" + values + ": give it once");
    }
    earlier = std::string(value.value_or(std::string_view()));
    return Argument{true, option, value.value_or(std::string_view()), value.has_value()};
}

std::optional<Argument> OptionReader::next()
{
    if (next_ >= argc_) {
        return std::nullopt;
    }
    const std::string_view arg = argv_[next_++];
    if (operands_only_ || arg == "-" || arg.empty() || arg[0] != '-') {
        return Argument{false, 0, arg};
    }
    if (arg == "--") {
        operands_only_ = true;
        return next();
    }
    // Only the first '=' splits: `--name=a=b` has the value `a=b`, and `--name=` an empty value
    // that still counts as given.
    const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string_view::npos;
    const std::string_view typed = arg.substr(0, equals);
    for (std::size_t option = 0; option < rules_.size(); ++option) {
        const OptionRule& rule = rules_[option];
        if (typed == rule.name || (!rule.short_name.empty() && arg == rule.short_name)) {
            return take(option, typed,
                        equals == std::string_view::npos ? std::nullopt
                                                         : std::optional<std::string_view>(arg.substr(equals + 1)));
        }
    }
    return fail("unknown option " + std::string(arg));
}

}  // namespace common
