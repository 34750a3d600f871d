#pragma once

#include <cstdio>

namespace cli {

// The usage text, to the diagnostics stream.
void write_usage(std::FILE* err, const char* program_name);

}  // namespace cli
