#pragma once

#include <functional>

#include "set/command_line.hpp"

namespace set {

inline constexpr int status_written = 0;
inline constexpr int status_refused = 1;  // an unknown name, a value that does not parse, errors of the result
inline constexpr int status_failure = 2;  // usage error, a file that cannot be read or written

// Sets the values the command line asks for in its document and writes
// the result, or refuses with the reasons on standard error and writes
// nothing. Gives the exit status.
int run_set(const CommandLine& line, const char* program);

// The same, with `before_last_look` run just before the document edited
// in place is compared, the last time, with what was read: a seam for
// tests, which change the document there as another writer would.
int run_set(const CommandLine& line, const char* program, const std::function<void()>& before_last_look);

}  // namespace set
