#include "set/in_place.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif

#include <cerrno>

namespace set {

namespace {

// A descriptor of the file `path` names, opened only to look at it (no
// FIFO is waited for), refusing the links of open descriptors that /proc
// gives. -1 with errno set; ELOOP for such a link.
int look_at(const std::string& path)
{
#if defined(SYS_openat2) && defined(RESOLVE_NO_MAGICLINKS)
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) {
        return static_cast<int>(fd);
    }
#endif
    // A kernel without openat2, or one that forbids it: the file is
    // looked at as an ordinary open finds it.
    return ::open(path.c_str(), O_PATH | O_CLOEXEC);
}

}  // namespace

std::string in_place_refusal(const std::string& path)
{
    const int fd = look_at(path);
    if (fd < 0) {
        if (errno != ELOOP) {
            return {};
        }
        // A loop of links is the open's to report; a link that only the
        // ordinary open follows is an open descriptor's.
        const int plain = ::open(path.c_str(), O_PATH | O_CLOEXEC);
        if (plain < 0) {
            return {};
        }
        ::close(plain);
        return "-i needs a document file: " + path +
               " names an open descriptor, such as standard input, which cannot be edited in place";
    }
    struct stat file {};
    const bool regular = ::fstat(fd, &file) == 0 && S_ISREG(file.st_mode);
    ::close(fd);
    return regular ? std::string() : "-i needs a regular file: " + path + " is none";
}

bool unchanged_since(const struct stat& read, const std::string& path)
{
    struct stat now {};
    return ::stat(path.c_str(), &now) == 0 && now.st_dev == read.st_dev && now.st_ino == read.st_ino &&
           now.st_size == read.st_size && now.st_mtim.tv_sec == read.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == read.st_mtim.tv_nsec && now.st_ctim.tv_sec == read.st_ctim.tv_sec &&
           now.st_ctim.tv_nsec == read.st_ctim.tv_nsec;
}

}  // namespace set
