#include "common/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <streambuf>
#include <vector>

namespace common {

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

// The temporary files that exist, for a signal to remove: slots the main
// thread fills and empties, the handler only reads.
constexpr std::size_t pending_slots = 8;
std::array<std::atomic<const char*>, pending_slots> pending{};
static_assert(std::atomic<const char*>::is_always_lock_free, "the signal handler reads the slots");
constexpr std::array<int, 3> cleaned_signals = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_pending_and_end(int signal)
{
    for (std::atomic<const char*>& slot : pending) {
        if (const char* path = slot.load(); path != nullptr) {
            ::unlink(path);
        }
    }
    // The signal's own action: it is raised again, and delivered once the
    // handler returns and unblocks it.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
}

// Handles the signals that end a program, once, except those ignored (as
// nohup leaves SIGHUP) or already handled otherwise.
void handle_ending_signals()
{
    static bool handled = false;
    if (handled) {
        return;
    }
    handled = true;
    for (const int signal : cleaned_signals) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) != 0 || (before.sa_flags & SA_SIGINFO) != 0 ||
            before.sa_handler != SIG_DFL) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = remove_pending_and_end;
        sigemptyset(&action.sa_mask);
        for (const int other : cleaned_signals) {
            sigaddset(&action.sa_mask, other);
        }
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

// A temporary path listed for the signal handler while it lives (or
// until it is released). The path must not change while it is listed.
class Pending {
public:
    Pending() = default;
    ~Pending() { release(); }
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;

    void list(const std::string& path)
    {
        release();
        handle_ending_signals();
        for (std::atomic<const char*>& slot : pending) {
            const char* empty = nullptr;
            if (slot.compare_exchange_strong(empty, path.c_str())) {
                slot_ = &slot;
                return;
            }
        }
    }
    // Unlisted: the file is renamed or removed.
    void release()
    {
        if (slot_ != nullptr) {
            slot_->store(nullptr);
            slot_ = nullptr;
        }
    }

private:
    std::atomic<const char*>* slot_ = nullptr;
};

// The longest name the folder takes.
std::size_t name_max(const std::string& folder)
{
    const long most = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return most > 0 ? static_cast<std::size_t>(most) : 255;
}

// A new, empty file beside `target`, listed with the signal handler:
// ".NAME.partPID_N", NAME cut short where the whole would be longer than
// the folder takes. Gives its descriptor, or -1 with errno set.
int create_beside(const std::string& target, std::string& temporary, Pending& listed)
{
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::size_t longest = name_max(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string suffix = ".part" + std::to_string(::getpid()) + "_" + std::to_string(attempt);
        const std::size_t room = longest > suffix.size() + 1 ? longest - suffix.size() - 1 : 0;
        temporary = folder;
        temporary += '.';
        temporary.append(base, 0, room);
        temporary += suffix;
        listed.list(temporary);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            if (fd < 0) {
                listed.release();
            }
            return fd;
        }
        listed.release();
    }
    return -1;
}

WholeFile write_in_place(const std::string& path, const std::function<bool(int fd)>& write)
{
    WholeFile outcome;
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        outcome.error = errno;
        return outcome;
    }
    outcome.abandoned = !write(fd);
    if (::close(fd) != 0 && outcome.written()) {
        outcome.error = errno;
    }
    return outcome;
}

}  // namespace

// The file that `path` names after every symbolic link of a chain, so that
// a link is written through rather than replaced: the path itself where
// it is no link or names no file yet. A relative link is read from its own
// folder. Gives an empty text with errno set at a loop of links.
std::string written_path(const std::string& path)
{
    // A device or a pipe is written in place by the name given: the
    // kernel's own links to them (/dev/stdout) name no file of a folder.
    struct stat file {};
    if (::stat(path.c_str(), &file) == 0 && !S_ISREG(file.st_mode)) {
        return path;
    }
    std::string at = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat link {};
        if (::lstat(at.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            return at;  // a file, or none yet (or a folder that cannot be read: the write says why)
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
            return at;  // the write says what is wrong with it
        }
        target.resize(static_cast<std::size_t>(n));
        const std::size_t slash = at.rfind('/');
        if (target.starts_with('/') || slash == std::string::npos) {
            at = target;
        } else {
            at.resize(slash + 1);
            at += target;
        }
    }
    errno = ELOOP;
    return {};
}

WholeFile write_descriptor_whole(const std::string& path, const std::function<bool(int fd)>& write,
                                 const std::function<bool()>& still_wanted)
{
    WholeFile outcome;
    const std::string target = written_path(path);
    if (target.empty()) {
        outcome.error = errno;
        return outcome;
    }
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) {
        return write_in_place(target, write);
    }
    std::string temporary;
    Pending listed;
    const int fd = create_beside(target, temporary, listed);
    if (fd < 0) {
        outcome.error = errno;
        return outcome;
    }
    // A replaced file keeps its permissions.
    if (exists && S_ISREG(existing.st_mode) && ::fchmod(fd, existing.st_mode & 07777) != 0) {
        outcome.error = errno;
    }
    if (outcome.error == 0) {
        outcome.abandoned = !write(fd);
    }
    if (outcome.written() && ::fsync(fd) != 0) {
        outcome.error = errno;
    }
    if (::close(fd) != 0 && outcome.written()) {
        outcome.error = errno;
    }
    if (outcome.written() && still_wanted && !still_wanted()) {
        outcome.abandoned = true;
    }
    if (outcome.written() && ::rename(temporary.c_str(), target.c_str()) != 0) {
        outcome.error = errno;
    }
    if (!outcome.written()) {
        ::unlink(temporary.c_str());
    }
    listed.release();
    if (outcome.written() && exists && S_ISREG(existing.st_mode) && existing.st_nlink > 1) {
        outcome.other_links = existing.st_nlink - 1;
    }
    return outcome;
}

WholeFile write_file_whole(const std::string& path, const std::function<void(std::ostream&)>& write)
{
    int error = 0;
    WholeFile outcome = write_descriptor_whole(path, [&](int fd) {
        error = write_through(fd, write);
        return error == 0;
    });
    if (outcome.abandoned) {
        outcome = {error, false, 0};
    }
    return outcome;
}

std::string split_links_warning(const std::string& path, const WholeFile& outcome)
{
    const std::uint64_t n = outcome.other_links;
    return path + " is a new file: the file it replaced keeps its " + std::to_string(n) +
           (n == 1 ? " other hard link" : " other hard links") + " with the earlier content; copy " + path + " over " +
           (n == 1 ? "it" : "them") + " to change " + (n == 1 ? "it" : "them") + " too";
}

}  // namespace common
