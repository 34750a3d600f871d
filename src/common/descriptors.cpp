/*
 * Probes a descriptor and plugs its number with /dev/null only where fcntl fails with EBADF.
 */
#include "common/descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace common {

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

}  // namespace common
