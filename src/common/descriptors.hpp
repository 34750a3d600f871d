#pragma once

namespace common {

// True when the descriptor is closed. It is then given /dev/null, opened
// with `flags`, so that no file the program opens later takes its number
// and stands for standard input or output.
bool closed_and_held(int fd, int flags);

}  // namespace common
