/*
 * Writes the usage text to the caller's stream: the output for a help request, diagnostics for a
 * refusal.
 */
#include "cli/usage.hpp"

namespace cli {

void write_usage(std::FILE* err, const char* program_name)
{
    std::fprintf(err, "usage:\n%s <stacks> <slices> <prefix>\n", program_name);
    std::fputs("note:\tYou will probably want to edit the templates and\n", err);
    std::fputs("\tdefinitions after you have created a new ellipsoid.\n", err);
}

}  // namespace cli
