/*
 * Turns a command line into one scene document on a descriptor, and its outcome into an exit
 * status. The arguments are parsed first; a request for help or the version is answered at once,
 * and a refused line ends with a message before any output is made. Otherwise a prefix that breaks
 * quoted names draws a warning, and the section writers then fill one shared sink in sequence.
 * Write errors surface when that sink is flushed at the end.
 */
#include "cli/generator.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "body/mass_objects.hpp"
#include "body/springs.hpp"
#include "camera/render_vertices.hpp"
#include "camera/surface_and_view.hpp"
#include "cli/command_line.hpp"
#include "cli/usage.hpp"
#include "common/out_of_memory.hpp"
#include "scene/opening.hpp"

namespace cli {

namespace {

constexpr const char* fallback_program_name = "ellipsoid-gen";

// A quoted name of the scene language ends at a double quote or a line
// end: a prefix holding one makes names that a reader of the document
// cannot take back. The document is written all the same, as asked; the
// warning says what in the prefix does it.
void warn_of_unreadable_names(std::FILE* err, const char* program, std::string_view prefix)
{
    struct Breaker {
        char c;
        const char* words;
    };
    constexpr std::array<Breaker, 3> breakers = {
        {{'"', "a double quote"}, {'\n', "a line feed"}, {'\r', "a carriage return"}}};
    std::string held;
    std::size_t count = 0;
    // Each character counts once however often it occurs, and the table's order sets the order of
    // the words. A prefix with a line feed and two double quotes gives "a double quote and a line
    // feed".
    for (const Breaker& b : breakers) {
        if (prefix.find(b.c) == std::string_view::npos) {
            continue;
        }
        held += count == 0 ? "" : " and ";
        held += b.words;
        ++count;
    }
    if (count == 0) {
        return;
    }
    // With all three held, the first " and " becomes a comma: "a double quote, a line feed and a
    // carriage return". The search relies on no entry's words containing " and ".
    if (count == 3) {
        held.replace(held.find(" and "), 5, ", ");
    }
    // The prefix itself is not printed, so its line ends cannot split the message.
    std::fprintf(err,
                 "%s warning: the prefix holds %s, which ends a quoted name: the names made from it cannot be read "
                 "back from the document; give a prefix without double quotes or line ends.\n",
                 program, held.c_str());
}

}  // namespace

// Returns no status: the caller must flush the sink afterwards to learn whether the writes
// succeeded.
void write_document(scene::OutputSink& out, const scene::RunParameters& run)
{
    scene::write_opening(out, run);
    body::write_mass_objects(out, run);
    body::write_springs(out, run);
    camera::write_render_vertices(out, run);
    camera::write_surface_and_view(out, run);
}

int run_generator(int argc, const char* const* argv, int out_fd, std::FILE* err)
{
    // argv[0] may be missing or null, and every message below prints this name with %s.
    const char* const name = argc > 0 && argv[0] != nullptr ? argv[0] : fallback_program_name;
    const CommandLine line = parse_command_line(argc, argv);
    if (line.request != Request::generate) {
        // Asked for, the usage or the version goes to the output.
        std::FILE* out = fdopen(dup(out_fd), "w");
        // The stream owns a duplicate, so fclose leaves out_fd open for the caller. With out_fd at
        // -1, dup fails, fdopen refuses its -1, and the run ends here.
        if (out == nullptr) {
            std::fprintf(err, "%s error: cannot write output: %s\n", name, std::strerror(errno));
            return write_failure_status;
        }
        if (line.request == Request::help) {
            write_usage(out, name);
        } else {
            std::fprintf(out, "ellipsoid-gen %s\n", ELLIPSOID_VERSION_TEXT);
        }
        // The error flag must be read before fclose, which ends the stream's life; fclose also
        // flushes, so a failure may show only there.
        const bool written = std::ferror(out) == 0;
        if (std::fclose(out) != 0 || !written) {
            std::fprintf(err, "%s error: cannot write output: %s\n", name, std::strerror(errno));
            return write_failure_status;
        }
        return 0;
    }
    switch (line.refusal) {
    case Refusal::none:
        break;
    case Refusal::argument_count:
        write_usage(err, name);
        // Returned from main, -1 reaches a POSIX shell as 255.
        return misuse_status;
    case Refusal::below_bounds:
        std::fprintf(err, "%s error: stacks must be > 1 and slices > 2.\n", name);
        write_usage(err, name);
        return misuse_status;
    case Refusal::beyond_32_bits:
        std::fprintf(err, "%s error: stacks and slices must be at most 2147483647.\n", name);
        write_usage(err, name);
        return misuse_status;
    }

    // From here the refusal is none, which is what makes line.run meaningful.
    warn_of_unreadable_names(err, name, line.run.prefix);
    return common::unless_out_of_memory(
        [&] {
            scene::OutputSink out(out_fd);
            write_document(out, line.run);
            // The reason comes from the sink's own stored error, not from errno, which later calls
            // may have changed.
            if (!out.flush()) {
                std::fprintf(err, "%s error: cannot write output: %s\n", name, std::strerror(out.error()));
                return write_failure_status;
            }
            return 0;
        },
        [&] {
            std::fprintf(err, "%s error: out of memory (give it more memory)\n", name);
            return write_failure_status;
        });
}

}  // namespace cli
