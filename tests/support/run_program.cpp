/*
 * Runs a program as a child process with its standard output and error sent to temporary files,
 * then returns their contents with the exit status or terminating signal. Runs without an address
 * space limit go through posix_spawn, and limited ones through fork and exec, so that the limit
 * falls on the child alone; both paths end in the same wait, which also closes the files. A failed
 * setup step throws std::runtime_error. The document helpers build on this by handing a checker
 * text from memory and sorting the diagnostics it prints.
 */
#include "support/run_program.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

// The child writes through a duplicate of this file's descriptor and so moves the shared offset to
// the end; without the rewind nothing would be read. Appending by count keeps any null bytes.
std::string read_whole(std::FILE* file)
{
    std::string text;
    std::rewind(file);
    char block[65536];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) {
        text.append(block, got);
    }
    return text;
}

// Fits both conventions in use here: the posix_spawn family returns an error number, pipe2 returns
// -1, and zero is success for either.
void check(int status, const char* what)
{
    if (status != 0) {
        throw std::runtime_error(what);
    }
}

// Waits for the child; its status and what it wrote.
ProgramResult wait_for(pid_t child, std::FILE* out, std::FILE* err)
{
    int status = 0;
    // A signal handled by the test process can interrupt the wait, which is then simply repeated.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ProgramResult result;
    if (WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    result.out = read_whole(out);
    result.err = read_whole(err);
    std::fclose(out);
    std::fclose(err);
    return result;
}

// A child under a limit of address space: forked, limited, then the
// program. Between fork and exec only calls safe there are made.
ProgramResult run_limited(const std::string& path, const ProgramRun& run, std::FILE* out, std::FILE* err)
{
    if (run.stdout_target != StdoutTarget::capture || run.ignore_sigpipe) {
        throw std::runtime_error("a limited run captures standard output and keeps SIGPIPE");
    }
    // Built before the fork, since allocating memory in the child of a threaded process could
    // deadlock. The pointers borrow from path and run.arguments, which must outlive the call.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : run.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork");
    }
    if (child == 0) {
        const rlimit limit{run.address_space_limit, run.address_space_limit};
        // An ignored SIGPIPE would survive exec, so the default is put back here.
        signal(SIGPIPE, SIG_DFL);
        if (dup2(fileno(out), STDOUT_FILENO) < 0 || dup2(fileno(err), STDERR_FILENO) < 0 ||
            setrlimit(RLIMIT_AS, &limit) != 0) {
            _exit(126);
        }
        // execv returns only on failure. The caller then sees exit status 127, or 126 for a failed
        // setup above, rather than an exception.
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    return wait_for(child, out, err);
}

}  // namespace

ProgramResult run_program(const std::string& path, const ProgramRun& run)
{
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (out == nullptr || err == nullptr) {
        throw std::runtime_error("tmpfile");
    }
    if (run.address_space_limit != 0) {
        return run_limited(path, run, out, err);
    }
    posix_spawn_file_actions_t actions;
    check(posix_spawn_file_actions_init(&actions), "file actions");
    int pipe_ends[2] = {-1, -1};
    switch (run.stdout_target) {
    case StdoutTarget::capture:
        check(posix_spawn_file_actions_adddup2(&actions, fileno(out), STDOUT_FILENO), "dup2 out");
        break;
    case StdoutTarget::dev_full:
        check(posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0), "open");
        break;
    case StdoutTarget::closed_pipe:
        // Close-on-exec drops the child's inherited pipe ends, while the duplicate made on
        // standard output stays open. With the read end closed before the spawn, the first write
        // meets a broken pipe.
        check(pipe2(pipe_ends, O_CLOEXEC), "pipe");
        close(pipe_ends[0]);
        check(posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO), "dup2 pipe");
        break;
    }
    check(posix_spawn_file_actions_adddup2(&actions, fileno(err), STDERR_FILENO), "dup2 err");

    posix_spawnattr_t attributes;
    check(posix_spawnattr_init(&attributes), "attributes");
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    // The test process's own disposition must not leak into the child.
    if (!run.ignore_sigpipe) {
        check(posix_spawnattr_setsigdefault(&attributes, &signals), "sigdefault");
        check(posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF), "flags");
    }
    struct sigaction previous {};
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    if (run.ignore_sigpipe) {
        // Ignored signals stay ignored across exec, so the parent ignores SIGPIPE just long enough
        // for the child to inherit it. This affects the whole process, hence the restore right
        // after the spawn.
        sigaction(SIGPIPE, &ignore, &previous);
    }

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : run.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), environ);
    if (run.ignore_sigpipe) {
        sigaction(SIGPIPE, &previous, nullptr);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (pipe_ends[1] >= 0) {
        close(pipe_ends[1]);
    }
    // Checked only now, so that a failed spawn still restores the signal and releases the pipe and
    // attributes.
    check(spawned, "posix_spawn");
    return wait_for(child, out, err);
}

ProgramResult check_document(const std::string& checker_path, const std::string& text)
{
    char path[] = "/tmp/ellipsoid-test-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        throw std::runtime_error("mkstemp");
    }
    // write may take only part of the text, so the loop resumes from the bytes already done.
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written <= 0) {
            close(fd);
            unlink(path);
            throw std::runtime_error("write");
        }
        done += static_cast<std::size_t>(written);
    }
    close(fd);
    ProgramResult result = run_program(checker_path, {{path}});
    unlink(path);
    return result;
}

std::string beyond_default_warnings(const std::string& err)
{
    std::string rest;
    std::size_t start = 0;
    while (start < err.size()) {
        // A last line without a line feed ends at the size of the text. For "a\nb" the ends are 1
        // and 3, and if both lines are kept the result is "a\nb\n", with a line feed added.
        const std::size_t end = std::min(err.find('\n', start), err.size());
        const std::string_view line(err.data() + start, end - start);
        const bool overlap = line.find(": warning: the radius 0.2 of template object") != std::string_view::npos &&
                             line.find("the spheres of joined masses overlap") != std::string_view::npos;
        const bool step =
            line.find(": error: dt 0.001 is longer than the longest stable step") != std::string_view::npos;
        if (!overlap && !step) {
            rest.append(line);
            rest += '\n';
        }
        start = end + 1;
    }
    return rest;
}

int default_status(const std::string& err)
{
    // Looks for the same phrase as the step test in beyond_default_warnings; the two must change
    // together.
    return err.find(": error: dt 0.001 is longer than the longest stable step") != std::string::npos ? 1 : 0;
}

}  // namespace testing_support
