#include "merge/input_document.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace merge {

namespace {

constexpr std::size_t copy_bytes = std::size_t{1} << 20;

bool write_all(int fd, const char* bytes, std::size_t size, int& error)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Standard input read through, each block also written to the kept copy.
class KeepingSource final : public language::Source {
public:
    KeepingSource(int in, int copy) : in_(in), copy_(copy) {}
    std::size_t read(char* buffer, std::size_t capacity) override
    {
        const std::size_t n = in_.read(buffer, capacity);
        if (n > 0 && error_ == 0) {
            write_all(copy_, buffer, n, error_);
        }
        return error_ == 0 ? n : 0;
    }
    int error() const override { return error_ != 0 ? error_ : in_.error(); }

private:
    language::FdSource in_;
    int copy_;
    int error_ = 0;
};

}  // namespace

void Output::write(const char* bytes, std::size_t size)
{
    if (error_ != 0) {
        return;
    }
    if (buffer_.size() + size > copy_bytes) {
        flush();
    }
    if (size >= copy_bytes) {
        write_all(fd_, bytes, size, error_);
        return;
    }
    buffer_.append(bytes, size);
}

bool Output::flush()
{
    if (error_ == 0) {
        write_all(fd_, buffer_.data(), buffer_.size(), error_);
    }
    buffer_.clear();
    return error_ == 0;
}

Output::KernelCopy Output::copy_from(int in_fd, std::uint64_t offset, std::uint64_t size)
{
    if (!kernel_copies_ || error_ != 0 || !flush()) {
        return KernelCopy::cannot;
    }
    auto in_at = static_cast<off_t>(offset);
    bool copied_any = false;
    while (size > 0) {
        const ssize_t n = ::copy_file_range(in_fd, &in_at, fd_, nullptr, static_cast<std::size_t>(size), 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && !copied_any) {
            kernel_copies_ = false;  // copied through write from here on, which tells a failed read from a write
            return KernelCopy::cannot;
        }
        if (n < 0) {
            error_ = errno;
            return KernelCopy::copied;  // the output's error, reported as such
        }
        if (n == 0) {
            return KernelCopy::short_read;
        }
        copied_any = true;
        size -= static_cast<std::uint64_t>(n);
    }
    return KernelCopy::copied;
}

std::unique_ptr<InputDocument> InputDocument::open(const std::string& path)
{
    std::unique_ptr<InputDocument> doc(new InputDocument);
    if (path != "-") {
        doc->name_ = path;
        doc->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (doc->fd_ < 0) {
            return nullptr;
        }
        doc->own_ = true;
        doc->source_ = std::make_unique<language::FdSource>(doc->fd_);
        return doc;
    }
    doc->name_ = "<stdin>";
    struct stat st {};
    if (::fstat(0, &st) == 0 && S_ISREG(st.st_mode) && ::lseek(0, 0, SEEK_CUR) == 0) {
        doc->fd_ = 0;
        doc->source_ = std::make_unique<language::FdSource>(0);
        return doc;
    }
    std::FILE* kept = std::tmpfile();
    if (kept == nullptr) {
        return nullptr;
    }
    doc->fd_ = ::dup(::fileno(kept));
    std::fclose(kept);
    if (doc->fd_ < 0) {
        return nullptr;
    }
    doc->own_ = true;
    doc->source_ = std::make_unique<KeepingSource>(0, doc->fd_);
    return doc;
}

InputDocument::~InputDocument()
{
    if (own_) {
        ::close(fd_);
    }
}

bool InputDocument::is_file_of(int fd) const
{
    struct stat mine {};
    struct stat other {};
    return ::fstat(fd_, &mine) == 0 && ::fstat(fd, &other) == 0 && S_ISREG(other.st_mode) &&
           mine.st_dev == other.st_dev && mine.st_ino == other.st_ino;
}

bool InputDocument::is_file_at(const std::string& path) const
{
    struct stat mine {};
    struct stat other {};
    return ::fstat(fd_, &mine) == 0 && ::stat(path.c_str(), &other) == 0 && S_ISREG(other.st_mode) &&
           mine.st_dev == other.st_dev && mine.st_ino == other.st_ino;
}

long InputDocument::read_at(std::uint64_t offset, char* bytes, std::size_t size) const
{
    for (;;) {
        const ssize_t n = ::pread(fd_, bytes, size, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR) {
            return static_cast<long>(n);
        }
    }
}

bool InputDocument::copy(ByteRange range, Output& out, int& error) const
{
    switch (out.copy_from(fd_, range.begin, range.end - range.begin)) {
    case Output::KernelCopy::copied:
        return out.error() == 0;
    case Output::KernelCopy::short_read:
        error = 0;
        return false;
    case Output::KernelCopy::cannot:
        break;
    }
    std::vector<char> buffer(copy_bytes);
    std::uint64_t at = range.begin;
    while (at < range.end) {
        const std::size_t want = range.end - at < copy_bytes ? static_cast<std::size_t>(range.end - at) : copy_bytes;
        const long n = read_at(at, buffer.data(), want);
        if (n <= 0) {
            error = n < 0 ? errno : 0;
            return false;
        }
        out.write(buffer.data(), static_cast<std::size_t>(n));
        at += static_cast<std::uint64_t>(n);
    }
    return true;
}

}  // namespace merge
