#include "check/export/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <streambuf>
#include <vector>

namespace check {

namespace {

// An output buffer over a file descriptor that keeps the errno of the
// first write that failed, and writes nothing after it.
class FdBuffer final : public std::streambuf {
public:
    explicit FdBuffer(int fd) : fd_(fd), buffer_(1 << 16) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
    int error() const { return error_; }

    // Writes what is still buffered; gives the errno of any failure, or 0.
    int flush()
    {
        sync();
        return error_;
    }

protected:
    int_type overflow(int_type c) override
    {
        if (sync() != 0) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override
    {
        const char* at = pbase();
        while (error_ == 0 && at < pptr()) {
            const ssize_t n = ::write(fd_, at, static_cast<std::size_t>(pptr() - at));
            if (n >= 0) {
                at += n;
            } else if (errno != EINTR) {
                error_ = errno;
            }
        }
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return error_ == 0 ? 0 : -1;
    }

private:
    int fd_;
    int error_ = 0;
    std::vector<char> buffer_;
};

// Writes through `fd`; gives the errno of the first failure, or 0.
int write_through(int fd, const std::function<void(std::ostream&)>& write)
{
    FdBuffer buffer(fd);
    std::ostream out(&buffer);
    write(out);
    return buffer.flush();
}

// The file a path names after any symbolic links, so that a link is
// written through rather than replaced; the path itself where it names
// no file yet.
std::string final_target(const std::string& path)
{
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
        return path;
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    std::string target = resolved;
    std::free(resolved);
    return target;
}

// A new, empty file beside `target`; gives its descriptor, or -1 with errno set.
int create_beside(const std::string& target, std::string& temporary)
{
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder;
        temporary += '.';
        temporary += base;
        temporary += ".part";
        temporary += std::to_string(::getpid());
        temporary += '_';
        temporary += std::to_string(attempt);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

int write_in_place(const std::string& path, const std::function<void(std::ostream&)>& write)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int error = write_through(fd, write);
    if (::close(fd) != 0 && error == 0) {
        return errno;
    }
    return error;
}

}  // namespace

int write_file_whole(const std::string& path, const std::function<void(std::ostream&)>& write)
{
    const std::string target = final_target(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) {
        return write_in_place(target, write);
    }
    std::string temporary;
    const int fd = create_beside(target, temporary);
    if (fd < 0) {
        return errno;
    }
    // A replaced file keeps its permissions.
    int error = exists && S_ISREG(existing.st_mode) && ::fchmod(fd, existing.st_mode & 07777) != 0 ? errno : 0;
    if (error == 0) {
        error = write_through(fd, write);
    }
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
    }
    return error;
}

}  // namespace check
