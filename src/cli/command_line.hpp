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

// A lone --help or --version asks for the usage or the version: a user
// asking for help is not misusing the program. Any other argument list
// is read as stacks, slices and prefix.
enum class Request { generate, help, version };

struct CommandLine {
    Request request = Request::generate;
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
