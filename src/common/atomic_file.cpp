#include "common/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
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

// The signals whose default action ends the program: every one of them
// removes the temporary files first.
std::vector<int> ending_signals()
{
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                                SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS};
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        signals.push_back(signal);
    }
    return signals;
}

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
// nohup leaves SIGHUP, and every program here SIGXFSZ) or already handled
// otherwise.
void handle_ending_signals()
{
    static bool handled = false;
    if (handled) {
        return;
    }
    handled = true;
    for (const int signal : ending_signals()) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) != 0 || (before.sa_flags & SA_SIGINFO) != 0 ||
            before.sa_handler != SIG_DFL) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = remove_pending_and_end;
        sigfillset(&action.sa_mask);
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

// The path of the file a descriptor stands for, as the kernel keeps it;
// empty with errno set where it cannot tell (no /proc).
std::string descriptor_path(int fd)
{
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string path(PATH_MAX, '\0');
    const ssize_t n = ::readlink(link.c_str(), path.data(), path.size());
    if (n < 0) {
        return {};
    }
    if (static_cast<std::size_t>(n) >= path.size()) {
        errno = ENAMETOOLONG;
        return {};
    }
    path.resize(static_cast<std::size_t>(n));
    return path;
}

// Where a write to a path goes, as the kernel resolves the path.
struct Target {
    std::string path;       // the file replaced or made
    bool exists = false;    // a file was there before
    struct stat status {};  // its status, where it exists
    bool made = false;      // an empty file made where a dangling link names it
    int error = 0;          // why it cannot be written, or 0
};

// The path of the regular file open as `fd`: its own, as the kernel tells
// it, or the name given where that is no link (and the kernel cannot tell).
bool take_descriptor_path(int fd, const std::string& given, Target& target)
{
    target.path = descriptor_path(fd);
    if (!target.path.empty()) {
        return true;
    }
    const int error = errno != 0 ? errno : ENOENT;
    struct stat link {};
    if (::lstat(given.c_str(), &link) == 0 && !S_ISLNK(link.st_mode)) {
        target.path = given;
        return true;
    }
    target.error = error;
    return false;
}

// The file a write to `path` goes to. The kernel follows the links, by its
// own rules (fs.protected_symlinks refuses a link of another owner in a
// sticky folder that anyone may write to), and the descriptor it gives
// says which file that is. A dangling link makes the file it names, empty,
// to be replaced as any other.
Target resolve(const std::string& path)
{
    Target target;
    int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            target.path = path;  // a new file (or a missing folder, which making it says)
            return target;
        }
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        target.made = fd >= 0;
    }
    if (fd < 0) {
        target.error = errno;
        return target;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        target.error = errno;
    } else if (S_ISDIR(status.st_mode)) {
        target.error = EISDIR;
    } else if (!S_ISREG(status.st_mode)) {
        // A device or a pipe is written in place by the name given: the
        // kernel's own links to them (/dev/stdout) name no file of a folder.
        target.path = path;
        target.exists = true;
        target.status = status;
    } else if (take_descriptor_path(fd, path, target) && !target.made) {
        target.exists = true;
        target.status = status;
    }
    ::close(fd);
    if (target.made && target.error != 0 && !target.path.empty()) {
        ::unlink(target.path.c_str());
    }
    return target;
}

// Gives the new file the owner, group and permissions of the file it
// replaces; false, with the reason, where it cannot.
bool keep_owner_and_mode(int fd, const std::string& given, const struct stat& existing, WholeFile& outcome)
{
    struct stat made {};
    if (::fstat(fd, &made) != 0) {
        outcome.error = errno;
        return false;
    }
    // The owner first: a change of owner clears the set-user-ID and
    // set-group-ID bits, which the mode then gives back.
    if ((made.st_uid != existing.st_uid || made.st_gid != existing.st_gid) &&
        ::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
        outcome.error = errno;
        outcome.why = "the new file cannot be given the owner and group of " + given + " (" +
                      std::to_string(existing.st_uid) + ":" + std::to_string(existing.st_gid) +
                      "): " + std::strerror(outcome.error) + "; " + given + " is left as it was";
        return false;
    }
    if (::fchmod(fd, existing.st_mode & 07777) != 0) {
        outcome.error = errno;
        return false;
    }
    return true;
}

}  // namespace

std::string written_path(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? path : std::string();
    }
    std::string written = path;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        Target target;
        written = take_descriptor_path(fd, path, target) ? target.path : std::string();
        ::close(fd);
        errno = target.error;
        return written;
    }
    ::close(fd);
    return written;
}

WholeFile write_descriptor_whole(const std::string& path, const std::function<bool(int fd)>& write,
                                 const std::function<bool()>& still_wanted)
{
    WholeFile outcome;
    const Target target = resolve(path);
    if (target.error != 0) {
        outcome.error = target.error;
        return outcome;
    }
    if (target.exists && !S_ISREG(target.status.st_mode)) {
        return write_in_place(target.path, write);
    }
    // The empty file made for a dangling link goes when nothing replaces it.
    Pending made;
    if (target.made) {
        made.list(target.path);
    }
    std::string temporary;
    Pending listed;
    const int fd = create_beside(target.path, temporary, listed);
    if (fd < 0) {
        outcome.error = errno;
    } else {
        if (target.exists) {
            keep_owner_and_mode(fd, path, target.status, outcome);
        }
        if (outcome.error == 0) {
            try {
                outcome.abandoned = !write(fd);
            } catch (...) {
                // The writer's exception (memory that ran out) leaves no
                // file behind it, and the target as it was.
                ::close(fd);
                ::unlink(temporary.c_str());
                if (target.made) {
                    ::unlink(target.path.c_str());
                }
                throw;
            }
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
        if (outcome.written() && ::rename(temporary.c_str(), target.path.c_str()) != 0) {
            outcome.error = errno;
        }
        if (!outcome.written()) {
            ::unlink(temporary.c_str());
        }
        listed.release();
    }
    if (!outcome.written() && target.made) {
        ::unlink(target.path.c_str());
    }
    made.release();
    if (outcome.written() && target.exists && target.status.st_nlink > 1) {
        outcome.other_links = target.status.st_nlink - 1;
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
        outcome = {error, false, 0, {}};
    }
    return outcome;
}

std::string failure_reason(const WholeFile& outcome)
{
    return !outcome.why.empty() ? outcome.why : std::strerror(outcome.error != 0 ? outcome.error : EIO);
}

std::string split_links_warning(const std::string& path, const WholeFile& outcome)
{
    const std::uint64_t n = outcome.other_links;
    return path + " is a new file: the file it replaced keeps its " + std::to_string(n) +
           (n == 1 ? " other hard link" : " other hard links") + " with the earlier content; copy " + path + " over " +
           (n == 1 ? "it" : "them") + " to change " + (n == 1 ? "it" : "them") + " too";
}

}  // namespace common
