#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Where the child's standard output goes.
enum class StdoutTarget {
    capture,      // into ProgramResult::out
    dev_full,     // /dev/full: every write fails with ENOSPC
    closed_pipe,  // a pipe whose read end is already closed
};

struct ProgramRun {
    std::vector<std::string> arguments;  // argv[1..]
    StdoutTarget stdout_target = StdoutTarget::capture;
    bool ignore_sigpipe = false;  // start the child with SIGPIPE ignored
    // The child's limit of address space (setrlimit RLIMIT_AS, as ulimit -v
    // sets it), in bytes; 0 for the test's own. Only with a captured
    // standard output.
    std::uint64_t address_space_limit = 0;
};

struct ProgramResult {
    std::string out;
    std::string err;
    int exit_status = -1;  // as the shell sees it, 0..255; -1 if signalled
    int signal = 0;        // the terminating signal, or 0
};

// Runs the program at path with argv[0] = path and waits for it.
ProgramResult run_program(const std::string& path, const ProgramRun& run);

// Runs ellipsoid-check on a document held in memory (through a temporary
// file, so that its diagnostics name a file).
ProgramResult check_document(const std::string& checker_path, const std::string& text);

// The lines of a checker's standard error other than the two a generated
// document earns on fine lattices: the warning that its fixed radius (0.2)
// outgrows half the spacing, and the error that its fixed dt (0.001)
// outgrows the stable step, which makes it unstable.
std::string beyond_default_warnings(const std::string& err);

// The status the checker gives a generated document with those lines on
// its standard error: 1 when it is unstable, else 0.
int default_status(const std::string& err);

}  // namespace testing_support
