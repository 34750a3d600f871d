// A program ended by a signal while it writes a file leaves no part of it:
// the temporary file beside the target is removed, the target stays as it
// was, and the program ends by that signal as it would have otherwise.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support.hpp"

using namespace check_test;

namespace {

struct Interruption {
    bool in_write = false;  // the signal was sent while the temporary file was there
    int status = 0;         // as waitpid gives it
    std::string err;
};

// Runs the program with `arguments`, standard input read from `input`,
// and watches `folder`: when a temporary file (".NAME.part...") appears
// there, the program is stopped, and if that file is still there once it
// has stopped, it is sent `signal` while it is stopped: so the signal is
// known to arrive in the middle of the write, whatever the machine's speed.
// Then it is let go on and waited for. The program starts with SIGINT,
// SIGTERM, SIGPIPE and SIGHUP at their defaults, whatever this process
// has (nohup ignores SIGHUP), unless `hup` is Hup::as_here; so do the
// other signals tested here.
enum class Hup { by_default, as_here };
Interruption interrupt_write(const std::vector<std::string>& arguments, const std::string& input,
                             const std::string& folder, int signal, Hup hup)
{
    Interruption result;
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    EXPECT_GE(watch, 0);
    EXPECT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
    int err_pipe[2];
    EXPECT_EQ(pipe2(err_pipe, O_CLOEXEC), 0);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int s : {SIGINT, SIGTERM, SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGPROF, SIGVTALRM}) {
        sigaddset(&defaults, s);
    }
    sigaddset(&defaults, SIGRTMIN);
    sigaddset(&defaults, SIGRTMAX);
    if (hup == Hup::by_default) {
        sigaddset(&defaults, SIGHUP);
    }
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(err_pipe[1]);
    EXPECT_EQ(spawned, 0) << std::strerror(spawned);
    if (spawned != 0) {
        close(err_pipe[0]);
        close(watch);
        return result;
    }

    bool ended = false;
    bool err_open = true;
    while (err_open && !ended) {
        pollfd fds[2] = {{watch, POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            continue;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            alignas(inotify_event) char events[4096];
            const ssize_t n = read(watch, events, sizeof events);
            for (ssize_t at = 0; at < n && !result.in_write && !ended;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const std::string name = event->len > 0 ? event->name : "";
                if (!name.starts_with(".") || name.find(".part") == std::string::npos) {
                    continue;
                }
                kill(child, SIGSTOP);
                int status = 0;
                while (waitpid(child, &status, WUNTRACED) < 0 && errno == EINTR) {
                }
                if (!WIFSTOPPED(status)) {
                    result.status = status;
                    ended = true;
                    break;
                }
                std::string path = folder;
                path += '/';
                path += name;
                if (access(path.c_str(), F_OK) == 0) {
                    kill(child, signal);
                    result.in_write = true;
                }
                kill(child, SIGCONT);
            }
        }
        if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
            char text[4096];
            const ssize_t n = read(err_pipe[0], text, sizeof text);
            if (n > 0) {
                result.err.append(text, static_cast<std::size_t>(n));
            } else {
                err_open = false;
            }
        }
    }
    if (!ended) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        result.status = status;
    }
    for (char text[4096]; err_open;) {
        const ssize_t n = read(err_pipe[0], text, sizeof text);
        if (n <= 0) {
            break;
        }
        result.err.append(text, static_cast<std::size_t>(n));
    }
    close(err_pipe[0]);
    close(watch);
    return result;
}

// A folder of its own, with an earlier file to be replaced.
class Folder : public ScratchFolder {
public:
    explicit Folder(const std::string& name) : ScratchFolder(name) { write("old.out", "old\n"); }
};

// Runs the write until the signal lands in it: a write may be over before
// the program stops, on a fast machine; then it runs again.
Interruption interrupt_until_caught(const std::vector<std::string>& arguments, const std::string& input,
                                    const Folder& folder, int signal, Hup hup = Hup::by_default)
{
    Interruption r;
    for (int attempt = 0; attempt < 20 && !r.in_write; ++attempt) {
        std::ofstream(folder.at("old.out"), std::ios::binary | std::ios::trunc) << "old\n";
        r = interrupt_write(arguments, input, folder.path(), signal, hup);
    }
    return r;
}

class ExportInterrupted : public ::testing::TestWithParam<int> {};

TEST_P(ExportInterrupted, LeavesNoTemporaryFileAndEndsByTheSignal)
{
    const int signal = GetParam();
    // A signal that dumps a core leaves none here.
    rlimit core{};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
    core.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &core), 0);
    const Folder folder("interrupted_export_" + std::to_string(signal));
    const std::string input = temp_path("interrupted_export_" + std::to_string(signal) + ".scene");
    std::ofstream(input, std::ios::binary) << generate(60, 60);
    const std::vector<std::string> before = folder.names();
    const Interruption r =
        interrupt_until_caught({ELLIPSOID_CHECK_PATH, "--html", folder.at("old.out"), input}, input, folder, signal);
    ASSERT_TRUE(r.in_write) << "the signal never reached a write in progress";
    EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == signal) << r.status << " " << r.err;
    EXPECT_EQ(folder.names(), before);
    EXPECT_EQ(read_file(folder.at("old.out")), "old\n");
    std::remove(input.c_str());
}

// Every signal whose default action ends the program, those that dump a
// core (SIGQUIT, SIGXCPU) among them.
INSTANTIATE_TEST_SUITE_P(Signals, ExportInterrupted,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
                                           SIGPROF, SIGVTALRM, SIGRTMIN, SIGRTMAX),
                         [](const auto& info) {
                             const char* name = sigabbrev_np(info.param);
                             return name != nullptr ? std::string(name) : "RealTime" + std::to_string(info.param);
                         });

// SIGHUP ignored, as under nohup, stays ignored: the export is written.
TEST(ExportInterrupted, AnIgnoredSignalLetsTheExportFinish)
{
    const Folder folder("interrupted_ignored");
    const std::string input = temp_path("interrupted_ignored.scene");
    std::ofstream(input, std::ios::binary) << generate(60, 60);
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignore, &before);
    const Interruption r = interrupt_until_caught(
        {ELLIPSOID_CHECK_PATH, "--html", folder.at("old.out"), input}, input, folder, SIGHUP, Hup::as_here);
    sigaction(SIGHUP, &before, nullptr);
    ASSERT_TRUE(r.in_write);
    // Ended as it ends unsignalled: the 60 x 60 body, as generated, is unstable.
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 1) << r.status << " " << r.err;
    EXPECT_EQ(folder.names(), std::vector<std::string>{"old.out"});
    EXPECT_EQ(read_file(folder.at("old.out")).rfind("<!doctype html>", 0), 0u);
    std::remove(input.c_str());
}

// The merge's -o file is written the same way.
TEST(MergeInterrupted, LeavesNoTemporaryFileAndEndsByTheSignal)
{
    const Folder folder("interrupted_merge");
    const std::string a = temp_path("interrupted_merge_a.scene"), b = temp_path("interrupted_merge_b.scene");
    std::ofstream(a, std::ios::binary) << generate(60, 60, "ball");
    std::ofstream(b, std::ios::binary) << generate(60, 60, "moon");
    const std::vector<std::string> before = folder.names();
    const Interruption r =
        interrupt_until_caught({ELLIPSOID_MERGE_PATH, "-o", folder.at("old.out"), a, b}, "/dev/null", folder, SIGTERM);
    ASSERT_TRUE(r.in_write) << "the signal never reached a write in progress";
    EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGTERM) << r.status << " " << r.err;
    EXPECT_EQ(folder.names(), before);
    EXPECT_EQ(read_file(folder.at("old.out")), "old\n");
    std::remove(a.c_str());
    std::remove(b.c_str());
}

}  // namespace
