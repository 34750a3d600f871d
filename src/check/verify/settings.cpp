/*
 * Holds each repeat of a setting against the first value given, not against the other repeats, so
 * every differing one gets its own report.
 */
#include "check/verify/settings.hpp"

#include <charconv>
#include <string>

namespace check {

namespace {

std::string number_text(double value)
{
    // Without a precision, `to_chars` writes the shortest text that reads back as the same double,
    // so two differing values do not print alike.
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return {digits, result.ptr};
}

}  // namespace

void check_settings(const Model& model, Diagnostics& diagnostics)
{
    for (std::size_t s = 0; s < setting_count; ++s) {
        const Cell& first = model.settings.value[s];
        if (!first.known()) {
            continue;
        }
        const std::string word(word_text[static_cast<std::size_t>(setting_word[s])]);
        for (const Cell& again : model.settings.repeated[s]) {
            if (!again.known() || again.value.v.x == first.value.v.x) {
                continue;
            }
            diagnostics.report<Diag::setting_disagrees>(
                again.line, word, number_text(again.value.v.x), word, number_text(first.value.v.x), first.line, word);
        }
    }
}

}  // namespace check
