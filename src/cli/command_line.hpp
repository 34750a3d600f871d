#pragma once

#include <cstdint>

#include "scene/run_parameters.hpp"

namespace cli {

enum class Refusal {
    none,
    argument_count,  // not exactly stacks, slices and prefix
    below_bounds,    // stacks < 2 or slices < 3
    beyond_32_bits,  // stacks or slices above 2147483647
};

struct CommandLine {
    Refusal refusal = Refusal::none;
    scene::RunParameters run;  // meaningful when refusal is none
};

// Reads a count as atoi does (leading white space, an optional sign, the
// digits up to the first non-digit; no digits give 0), except that values
// outside 32 bits saturate just beyond them instead of being undefined.
std::int64_t read_count(const char* text);

// Takes argc and argv as main receives them.
CommandLine parse_command_line(int argc, const char* const* argv);

}  // namespace cli
