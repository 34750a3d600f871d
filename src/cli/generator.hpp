#pragma once

#include <cstdio>

#include "scene/output_sink.hpp"
#include "scene/run_parameters.hpp"

namespace cli {

// Status of a run whose output could not be written.
inline constexpr int write_failure_status = 1;
// Status of a refused command line.
inline constexpr int misuse_status = -1;

// The whole document, section by section in their fixed order.
void write_document(scene::OutputSink& out, const scene::RunParameters& run);

// The program: reads the command line, writes the document to out_fd and
// diagnostics to err, and returns the exit status.
int run_generator(int argc, const char* const* argv, int out_fd, std::FILE* err);

}  // namespace cli
