// ellipsoid-set: sets values of a scene document from the command line,
// fits a body to simulate, renames a body for a second copy.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "check/version.hpp"
#include "common/descriptors.hpp"
#include "common/memory_return.hpp"
#include "common/out_of_memory.hpp"
#include "language/diagnostics.hpp"
#include "set/command_line.hpp"
#include "set/set.hpp"

namespace {

int fail(const char* program, const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", program, language::visible(message).c_str());
    return set::status_failure;
}

// The status of --help or --version: a text asked for that did not reach
// standard output is a failure.
int asked_text_written(const char* program, const common::StandardStreams& streams)
{
    if (const int error = common::standard_output_error(streams); error != 0) {
        return fail(program, "cannot write standard output: " + language::reason(error));
    }
    return set::status_written;
}

}  // namespace

int main(int argc, char** argv)
{
    // A closed standard stream is held with /dev/null, so that neither the
    // document nor a file written takes its number.
    const common::StandardStreams streams = common::hold_standard_streams();
    common::fix_mapping_threshold();
    // A file grown past the size limit is a failed write to report, with
    // the document left as it was, not a signal that ends the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // The program's own name reaches its messages as any file name does.
    const std::string shown_program =
        argc > 0 && argv[0] != nullptr ? language::visible(argv[0]) : std::string("ellipsoid-set");
    const char* program = shown_program.c_str();
    const set::CommandLine line = set::parse_command_line(argc, argv);
    switch (line.action) {
    case set::CommandLine::Action::help:
        set::write_usage(stdout, program);
        return asked_text_written(program, streams);
    case set::CommandLine::Action::version:
        std::printf(
            "ellipsoid-set %.*s\n", static_cast<int>(check::project_version.size()), check::project_version.data());
        return asked_text_written(program, streams);
    case set::CommandLine::Action::usage_error:
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program, language::visible(line.error).c_str(), program);
        return set::status_failure;
    case set::CommandLine::Action::set:
        break;
    }
    if (streams.input_closed && line.document == "-") {
        return fail(program, "cannot read <stdin>: " + language::reason(EBADF));
    }
    if (streams.output_closed && !line.in_place && !line.output) {
        return fail(program, "cannot write standard output: " + language::reason(EBADF));
    }
    return common::unless_out_of_memory(
        [&] { return set::run_set(line, program); },
        [&] {
            const std::string document = line.document == "-" ? "<stdin>" : line.document;
            std::fprintf(
                stderr, "%s: %s\n", program,
                language::visible("out of memory while editing " + document + " (give it more memory)").c_str());
            return set::status_failure;
        });
}
