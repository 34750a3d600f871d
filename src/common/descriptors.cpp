#include "common/descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace common {

namespace {

// True when the descriptor is closed; it is then given /dev/null, opened
// with `flags`.
bool closed_and_held(int fd, int flags)
{
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
        return false;
    }
    const int held = ::open("/dev/null", flags);
    // open takes the lowest free number, which may be fd itself; closing it then would free the
    // number again.
    if (held >= 0 && held != fd) {
        ::dup2(held, fd);
        ::close(held);
    }
    return true;
}

}  // namespace

StandardStreams hold_standard_streams()
{
    // In order: /dev/null opened for a closed 0 takes 0 itself, not a
    // higher number that a later closed one would want.
    StandardStreams streams;
    streams.input_closed = closed_and_held(STDIN_FILENO, O_RDONLY);
    streams.output_closed = closed_and_held(STDOUT_FILENO, O_WRONLY);
    streams.error_closed = closed_and_held(STDERR_FILENO, O_WRONLY);
    return streams;
}

int standard_output_error(const StandardStreams& streams)
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    if (streams.output_closed) {
        return EBADF;
    }
    if (flushed) {
        return 0;
    }
    return errno != 0 ? errno : EIO;
}

}  // namespace common
