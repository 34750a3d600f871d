// ellipsoid-set: sets values of a scene document from the command line,
// fits a body to simulate, renames a body for a second copy.
#include <malloc.h>

#include <csignal>
#include <cstdio>

#include "check/version.hpp"
#include "language/diagnostics.hpp"
#include "set/command_line.hpp"
#include "set/set.hpp"

int main(int argc, char** argv)
{
#ifdef __GLIBC__
    // The lexers' pieces are large and short-lived, as in the checker.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
#endif
    // A file grown past the size limit is a failed write to report, with
    // the document left as it was, not a signal that ends the program.
    std::signal(SIGXFSZ, SIG_IGN);
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "ellipsoid-set";
    const set::CommandLine line = set::parse_command_line(argc, argv);
    switch (line.action) {
    case set::CommandLine::Action::help:
        set::write_usage(stdout, program);
        return set::status_written;
    case set::CommandLine::Action::version:
        std::printf(
            "ellipsoid-set %.*s\n", static_cast<int>(check::project_version.size()), check::project_version.data());
        return set::status_written;
    case set::CommandLine::Action::usage_error:
        std::fprintf(stderr, "%s: %s\n", program, language::visible(line.error).c_str());
        set::write_usage(stderr, program);
        return set::status_failure;
    case set::CommandLine::Action::set:
        break;
    }
    return set::run_set(line, program);
}
