/*
 * Reads the program's arguments into a request, a run or the reason for a refusal. Numbers are
 * read leniently: leading space and a sign are accepted, reading stops at the first other
 * character, and text without digits gives 0, which the lower bounds then refuse.
 */
#include "cli/command_line.hpp"

#include <climits>
#include <string_view>

namespace cli {

namespace {

bool is_c_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr std::int64_t beyond_int = std::int64_t{INT_MAX} + 1;

}  // namespace

std::int64_t read_count(const char* text)
{
    while (is_c_space(*text)) {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    std::int64_t magnitude = 0;
    for (; is_digit(*text); ++text) {
        // Growth stops once the value is past the limit, so the 64-bit sum cannot overflow however
        // many digits follow. 99999999999 stops at 9999999999 and is then cut to 2147483649, still
        // outside the int range with either sign.
        if (magnitude <= beyond_int) {
            magnitude = magnitude * 10 + (*text - '0');
        }
    }
    if (magnitude > beyond_int) {
        magnitude = beyond_int + 1;
    }
    return negative ? -magnitude : magnitude;
}

CommandLine parse_command_line(int argc, const char* const* argv)
{
    CommandLine line;
    if (argc == 2 && argv[1] != nullptr) {
        const std::string_view lone = argv[1];
        if (lone == "--help" || lone == "--version") {
            line.request = lone == "--help" ? Request::help : Request::version;
            return line;
        }
    }
    if (argc != 4) {
        line.refusal = Refusal::argument_count;
        return line;
    }
    const std::int64_t stacks = read_count(argv[1]);
    const std::int64_t slices = read_count(argv[2]);
    // Tested before the lower bounds, so a pair that breaks both is refused as too large.
    if (stacks > INT_MAX || slices > INT_MAX) {
        line.refusal = Refusal::beyond_32_bits;
        return line;
    }
    // Values below the 32-bit range are below the lower bounds as well.
    if (stacks < 2 || slices < 3) {
        line.refusal = Refusal::below_bounds;
        return line;
    }
    line.run.stacks = static_cast<int>(stacks);
    line.run.slices = static_cast<int>(slices);
    line.run.prefix = argv[3];
    return line;
}

}  // namespace cli
