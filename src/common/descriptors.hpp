#pragma once

namespace common {

// Which standard descriptors (0, 1, 2) were closed when the program began.
struct StandardStreams {
    bool input_closed = false;
    bool output_closed = false;
    bool error_closed = false;
};

// Gives each closed standard descriptor /dev/null, so that no file the
// program opens later takes its number and stands for standard input,
// output or error; says which were closed. Called first in main, before
// any file is opened.
StandardStreams hold_standard_streams();

// Flushes standard output and gives the errno of a write to it that
// failed (EBADF where it was closed, as what it was given went nowhere),
// or 0 when everything reached it.
int standard_output_error(const StandardStreams& streams);

}  // namespace common
