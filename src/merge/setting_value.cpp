/*
 * Handles a setting's value in two separate ways: arithmetic_value reckons its tokens to a number,
 * and written_value cuts its text out of the source. The arithmetic is a recursive descent in
 * which sum calls product, product calls factor, and factor returns to sum for a parenthesis. They
 * share one position, at_, which only moves forward, and an empty optional from one level ends the
 * whole reckoning.
 */
#include "merge/setting_value.hpp"

#include <cmath>

namespace merge {

namespace {

using language::Tok;

// Reckons a value by precedence, left to right within a level, as the
// checker's expressions do.
class Arithmetic {
public:
    explicit Arithmetic(const std::vector<ValueToken>& tokens) : tokens_(tokens) {}

    // Trailing tokens void the value: for "1 2", sum stops with at_ at 1 of 2 tokens. at_ is not
    // reset, so an object serves one call.
    std::optional<double> whole()
    {
        const std::optional<double> value = sum();
        if (!value || at_ != tokens_.size() || !std::isfinite(*value)) {
            return std::nullopt;
        }
        return value;
    }

private:
    bool take(Tok kind)
    {
        if (at_ < tokens_.size() && tokens_[at_].kind == kind) {
            ++at_;
            return true;
        }
        return false;
    }

    std::optional<double> sum()
    {
        // The right operand is a product, not a sum, which keeps 8 - 3 - 2 at (8 - 3) - 2 = 3.
        std::optional<double> value = product();
        while (value) {
            if (take(Tok::plus)) {
                const std::optional<double> right = product();
                value = right ? std::optional(*value + *right) : std::nullopt;
            } else if (take(Tok::minus)) {
                const std::optional<double> right = product();
                value = right ? std::optional(*value - *right) : std::nullopt;
            } else {
                break;
            }
        }
        return value;
    }

    std::optional<double> product()
    {
        std::optional<double> value = factor();
        while (value) {
            if (take(Tok::star)) {
                const std::optional<double> right = factor();
                value = right ? std::optional(*value * *right) : std::nullopt;
            } else if (take(Tok::slash)) {
                const std::optional<double> right = factor();
                // A zero divisor gives no value, so no infinity or NaN arises from it here.
                value = right && *right != 0.0 ? std::optional(*value / *right) : std::nullopt;
            } else {
                break;
            }
        }
        return value;
    }

    std::optional<double> factor()
    {
        if (take(Tok::minus)) {
            const std::optional<double> value = factor();
            return value ? std::optional(-*value) : std::nullopt;
        }
        if (take(Tok::plus)) {
            return factor();
        }
        if (take(Tok::lparen)) {
            const std::optional<double> value = sum();
            return value && take(Tok::rparen) ? value : std::nullopt;
        }
        if (at_ < tokens_.size() && tokens_[at_].kind == Tok::number) {
            return tokens_[at_++].number;
        }
        return std::nullopt;
    }

    // Held by reference: the tokens must outlive the object.
    const std::vector<ValueToken>& tokens_;
    std::size_t at_ = 0;
};

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::optional<double> arithmetic_value(const std::vector<ValueToken>& tokens)
{
    return Arithmetic(tokens).whole();
}

std::string written_value(std::string_view text, std::string_view word)
{
    // From the end: the closing brace, the one that opens the value, and
    // the setting's word before it.
    std::size_t end = text.size();
    while (end > 0 && blank(text[end - 1])) {
        --end;
    }
    if (end == 0 || text[end - 1] != '}') {
        return {};
    }
    std::size_t open = end - 1;
    // Braces nest: going back through "{ a { b } c }", the inner pair takes depth to 1 and back to
    // 0, and the next "{" opens the value. Text that starts inside the value runs out first and
    // gives an empty result.
    for (std::size_t depth = 0;;) {
        if (open == 0) {
            return {};
        }
        --open;
        if (text[open] == '}') {
            ++depth;
        } else if (text[open] == '{') {
            if (depth == 0) {
                break;
            }
            --depth;
        }
    }
    std::size_t before = open;
    while (before > 0 && blank(text[before - 1])) {
        --before;
    }
    // The length is tested first, as the subtraction would wrap around below zero.
    if (before < word.size() || text.substr(before - word.size(), word.size()) != word) {
        return {};
    }
    std::string value;
    // Runs of blanks become one space and those at the ends go, so "{ 1  +\n2 }" gives "1 + 2".
    for (const char c : text.substr(open + 1, end - 1 - (open + 1))) {
        if (!blank(c)) {
            value += c;
        } else if (!value.empty() && value.back() != ' ') {
            value += ' ';
        }
    }
    if (!value.empty() && value.back() == ' ') {
        value.pop_back();
    }
    return value;
}

}  // namespace merge
