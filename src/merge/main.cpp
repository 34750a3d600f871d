// ellipsoid-merge: one scene from the scene documents of several bodies.

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "check/version.hpp"
#include "common/descriptors.hpp"
#include "common/memory_return.hpp"
#include "common/options.hpp"
#include "common/out_of_memory.hpp"
#include "language/diagnostics.hpp"
#include "merge/merge.hpp"

namespace {

// Used until main puts the name the program was called by in its place; every message starts with
// it.
const char* program = "ellipsoid-merge";

// The values follow the order of the rules in `options`, because main casts an argument's option
// number to this type. A new option needs its place in both.
enum Option : std::size_t { output, help, version };
const std::array<common::OptionRule, 3> options = {{
    {"--output", "-o", "a file name"},
    {"--help", "-h"},
    {"--version"},
}};

void write_usage(std::FILE* out)
{
    std::fprintf(out,
                 "usage: %s [-o FILE] DOCUMENT...\n"
                 "       %s --help | --version\n"
                 "Writes one scene holding the bodies of every DOCUMENT (- for standard input,\n"
                 "once at most): the first document's settings, the entries of each document\n"
                 "in order, and one camera with every document's triangles.\n"
                 "  -o FILE, --output FILE  write the scene to FILE, whole or not at all, instead\n"
                 "                          of standard output (also --output=FILE)\n"
                 "  --help                  print this text\n"
                 "  --version               print the program's name and version\n"
                 "-- ends the options; an option is given once.\n"
                 "Status: 0 merged, 1 refused (names defined twice, settings that disagree, a\n"
                 "document without a body), 2 usage error, a document that cannot be read or an\n"
                 "output that cannot be written.\n",
                 program, program);
}

// For a command line that is malformed, so it points to --help; fail is for the rest. Both give
// the same status, and both pass the message through visible, since it may hold text from the
// command line.
int usage_error(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program, language::visible(message).c_str(), program);
    return merge::status_failure;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", program, language::visible(message).c_str());
    return merge::status_failure;
}

// The status of --help or --version: a text asked for that did not reach
// standard output is a failure.
int asked_text_written(const common::StandardStreams& streams)
{
    // To be called after the text is printed, as it judges what became of that output.
    if (const int error = common::standard_output_error(streams); error != 0) {
        return fail("cannot write standard output: " + language::reason(error));
    }
    return merge::status_merged;
}

}  // namespace

int main(int argc, char** argv)
{
    common::fix_mapping_threshold();
    // The program's own name reaches its messages as any file name does.
    const std::string shown_program = argc > 0 && argv[0] != nullptr ? language::visible(argv[0]) : program;
    // Points into shown_program, which therefore has to live as long as main does; the messages
    // below and the merge itself use it.
    program = shown_program.c_str();
    // A file grown past the size limit (ulimit -f) is a write that failed,
    // reported as any other, not a signal that ends the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // A closed standard stream is held with /dev/null, so that a document
    // opened later does not take its number.
    const common::StandardStreams streams = common::hold_standard_streams();
    std::vector<std::string> paths;
    std::optional<std::string> output;
    bool stdin_named = false;
    common::OptionReader reader(argc, argv, options);
    while (const std::optional<common::Argument> arg = reader.next()) {
        if (arg->is_option) {
            switch (static_cast<Option>(arg->option)) {
            case Option::output:
                output = arg->text;
                break;
            case Option::help:
                write_usage(stdout);
                // Returns at once, so the loop does not go on to later arguments, and documents
                // already named are not opened.
                return asked_text_written(streams);
            case Option::version:
                // The version is a view with a length, which need not end in a null byte, so its
                // size is given as the precision.
                std::printf("ellipsoid-merge %.*s\n", static_cast<int>(check::project_version.size()),
                            check::project_version.data());
                return asked_text_written(streams);
            }
            continue;
        }
        if (arg->text == "-") {
            // A second reading of standard input would find it already used up.
            if (stdin_named) {
                return usage_error("- (standard input) is given twice: it can be read only once");
            }
            stdin_named = true;
        }
        // The order of the command line is kept, and it matters: the first document gives the
        // settings.
        paths.emplace_back(arg->text);
    }
    // Looked at before the paths, so that a bad option is reported as itself and not as a missing
    // document.
    if (!reader.error().empty()) {
        return usage_error(reader.error());
    }
    if (paths.empty()) {
        return usage_error("no document to merge");
    }
    // An empty name must be refused here: the call below passes an empty string to mean that no -o
    // was given, so the scene would go to standard output instead.
    if (output && output->empty()) {
        return fail("-o has an empty file name: name the file to write");
    }
    if (output && *output == "-") {
        return fail("-o - names no file: without -o the scene goes to standard output; name the file to write "
                    "(./- for a file named -)");
    }
    // The closed stream is now held with /dev/null, which would read as an empty document, so the
    // error is given here as a read of the closed descriptor would have given it.
    if (stdin_named && streams.input_closed) {
        return fail("cannot read <stdin>: " + language::reason(EBADF));
    }
    // For the same reason a scene written to a closed standard output would vanish without an
    // error. With -o the scene goes elsewhere, so the closed stream does not matter.
    if (!output && streams.output_closed) {
        return fail("cannot write standard output: " + language::reason(EBADF));
    }
    // Both functions capture by reference, which holds because paths and output outlive the call.
    // The second turns running out of memory into a message and the failure status, with the
    // number of documents in it.
    return common::unless_out_of_memory(
        [&] { return merge::merge_documents(paths, output.value_or(std::string()), stderr, program); },
        [&] {
            return fail("out of memory while merging " + std::to_string(paths.size()) +
                        " documents (give it more memory)");
        });
}
