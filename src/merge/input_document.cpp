/*
 * Gives a document two readings, one in order through source_ and one by byte ranges, and writes
 * ranges to a buffered output. A regular file serves both readings itself, while other input
 * passes through a KeepingSource that writes each block to a temporary file, which fd_ then refers
 * to. Such input must be read through before its ranges are copied, since the copy grows with the
 * first reading. Output::flush must follow the last write, because nothing else empties the buffer
 * at the end.
 */
#include "merge/input_document.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "language/diagnostics.hpp"

namespace merge {

// An input read through in order, each block also written to the kept copy.
class KeepingSource final : public language::Source {
public:
    KeepingSource(int in, int copy) : in_(in), copy_(copy) {}
    std::size_t read(char* buffer, std::size_t capacity) override;
    // A failed copy comes first: read then returns 0, which without this error would pass for the
    // end of the input.
    int error() const override { return keep_error_ != 0 ? keep_error_ : in_.error(); }
    int keep_error() const { return keep_error_; }

private:
    language::FdSource in_;
    int copy_;
    int keep_error_ = 0;
};

namespace {

constexpr std::size_t copy_bytes = std::size_t{1} << 20;

bool write_all(int fd, const char* bytes, std::size_t size, int& error)
{
    // One write may take fewer bytes than asked, so the loop goes on from where it stopped; a
    // signal's interruption is simply tried again.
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

// A new file with no name, for a copy: in TMPDIR, else /tmp. Gives its
// descriptor, or -1 with errno set.
int anonymous_file(std::string& folder)
{
    const char* tmpdir = std::getenv("TMPDIR");
    folder = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
    // A file system without O_TMPFILE: a named file, its name removed at once.
    std::string path = folder + "/ellipsoid-merge-XXXXXX";
    // mkostemp puts the chosen name into the string itself, and unlink needs that name.
    const int named = ::mkostemp(path.data(), O_CLOEXEC);
    if (named >= 0) {
        ::unlink(path.c_str());
    }
    return named;
}

}  // namespace

std::size_t KeepingSource::read(char* buffer, std::size_t capacity)
{
    const std::size_t n = in_.read(buffer, capacity);
    if (n > 0 && keep_error_ == 0) {
        write_all(copy_, buffer, n, keep_error_);
    }
    // Ends the reading once the copy has failed, as ranges could no longer be copied from it in
    // full.
    return keep_error_ == 0 ? n : 0;
}

void Output::write(const char* bytes, std::size_t size)
{
    if (error_ != 0) {
        return;
    }
    // Keeps the buffer within 1 MiB and the bytes in order: with 1,000,000 held and 100,000
    // coming, the sum passes 1,048,576 and the held bytes go out first. A large block is then
    // written without passing through the buffer.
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
    // The buffered bytes come before this range in the output, so they must be written before the
    // kernel appends to it.
    if (!kernel_copies_ || error_ != 0 || !flush()) {
        return KernelCopy::cannot;
    }
    auto in_at = static_cast<off_t>(offset);
    bool copied_any = false;
    while (size > 0) {
        // The kernel advances in_at and leaves the input's own file position alone; the output is
        // written at its current position, which moves on.
        const ssize_t n = ::copy_file_range(in_fd, &in_at, fd_, nullptr, static_cast<std::size_t>(size), 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Falling back is possible only while nothing is copied: the caller starts again at the
        // range's beginning, which would write the copied part twice.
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

std::unique_ptr<InputDocument> InputDocument::open(const std::string& path, std::string& why, int open_flags)
{
    std::unique_ptr<InputDocument> doc(new InputDocument);
    const bool standard_input = path == "-";
    doc->name_ = standard_input ? "<stdin>" : path;
    int fd = STDIN_FILENO;
    if (!standard_input) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | open_flags);
        if (fd < 0) {
            why = "cannot open " + path + ": " + language::reason(errno);
            return nullptr;
        }
        // From here the destructor closes the descriptor, on the early returns below too.
        doc->own_ = true;
    }
    doc->fd_ = fd;
    if (::fstat(fd, &doc->opened_) != 0) {
        why = "cannot read " + doc->name_ + ": " + language::reason(errno);
        return nullptr;
    }
    // Standard input is read in place only from its start: its ranges are
    // counted from there.
    if (S_ISREG(doc->opened_.st_mode) && (!standard_input || ::lseek(fd, 0, SEEK_CUR) == 0)) {
        doc->in_place_ = true;
        doc->source_ = std::make_unique<language::FdSource>(fd);
        return doc;
    }
    std::string folder;
    const int copy = anonymous_file(folder);
    if (copy < 0) {
        why = "cannot keep a copy of " + doc->name_ + " in " + folder + ": " + language::reason(errno);
        return nullptr;
    }
    // The input stays open, to be read through; its copy is what is copied from.
    doc->input_fd_ = doc->own_ ? fd : -1;
    doc->fd_ = copy;
    doc->own_ = true;
    auto keeping = std::make_unique<KeepingSource>(fd, copy);
    // Not owned: it points into source_, and lets keep_error reach what the Source interface does
    // not offer.
    doc->keeping_ = keeping.get();
    doc->source_ = std::move(keeping);
    return doc;
}

InputDocument::~InputDocument()
{
    if (own_) {
        ::close(fd_);
    }
    if (input_fd_ >= 0) {
        ::close(input_fd_);
    }
}

bool InputDocument::is_file(const struct stat& other) const
{
    return S_ISREG(other.st_mode) && S_ISREG(opened_.st_mode) && opened_.st_dev == other.st_dev &&
           opened_.st_ino == other.st_ino;
}

bool InputDocument::changed() const
{
    if (!in_place_) {
        return false;  // the copy is this program's own
    }
    struct stat now {};
    // A file whose status can no longer be read counts as changed.
    return ::fstat(fd_, &now) != 0 || now.st_size != opened_.st_size || now.st_mtim.tv_sec != opened_.st_mtim.tv_sec ||
           now.st_mtim.tv_nsec != opened_.st_mtim.tv_nsec;
}

int InputDocument::keep_error() const
{
    return keeping_ != nullptr ? keeping_->keep_error() : 0;
}

bool InputDocument::is_file_of(int fd) const
{
    struct stat mine {};
    struct stat other {};
    // The status is taken from fd_ afresh, so for a kept input this compares the copy, not the
    // pipe. Device and inode together identify a file.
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
        // pread takes its own offset, so it does not disturb the position of a reading in order on
        // the same descriptor.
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
        // The kernel copy may have ended in a write error, which is held in the output and not put
        // in `error`.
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
        // A range of 2,500,000 bytes takes reads of 1,048,576, 1,048,576 and 402,848 bytes when
        // each is filled.
        const std::size_t want = range.end - at < copy_bytes ? static_cast<std::size_t>(range.end - at) : copy_bytes;
        const long n = read_at(at, buffer.data(), want);
        if (n <= 0) {
            // No bytes before the range's end means that the file has become shorter, told apart
            // from a failed read by 0.
            error = n < 0 ? errno : 0;
            return false;
        }
        out.write(buffer.data(), static_cast<std::size_t>(n));
        at += static_cast<std::uint64_t>(n);
    }
    // True here says that the whole range was read; a failed write is found in out.error().
    return true;
}

}  // namespace merge
