/*
 * Opens a path, checks on the open descriptor that it is a regular file, and reads its first bytes
 * until the limit, the end of the file or an error stops it.
 */
#include "common/file_head.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace common {

FileHead read_file_head(const std::string& path, std::size_t most)
{
    FileHead head;
    // Without blocking: a FIFO without a writer is no file to look into.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return head;
    }
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        head.bytes.resize(most);
        std::size_t got = 0;
        bool failed = false;
        while (got < most) {
            const ssize_t n = ::read(fd, head.bytes.data() + got, most - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                failed = n < 0;
                // Only a read that gives 0 proves the end: a 10-byte file read with `most` 10
                // fills up first and leaves `whole` false.
                head.whole = n == 0;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        head.regular = !failed;
        head.bytes.resize(got);
    }
    ::close(fd);
    return head;
}

}  // namespace common
