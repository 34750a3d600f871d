#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check/checker.hpp"
#include "check/cli/command_line.hpp"
#include "check/cli/export_targets.hpp"
#include "check/cli/simulation_progress.hpp"
#include "check/export/export_table.hpp"
#include "check/export/html_export.hpp"
#include "check/export/json_summary.hpp"
#include "check/export/summary.hpp"
#include "check/verdict.hpp"
#include "check/version.hpp"
#include "common/atomic_file.hpp"
#include "common/descriptors.hpp"
#include "common/memory_return.hpp"
#include "common/out_of_memory.hpp"
#include "language/diagnostics.hpp"

namespace {

constexpr int status_sound = check::Verdict::status_sound;
constexpr int status_failure = 2;  // usage error, or a file that cannot be read or written

// main puts argv[0] here before parsing, so this text stands only when the caller passes no
// program name.
const char* program = "ellipsoid-check";

// What the checker is doing, for the message of memory that runs out.
std::string doing;

// Every message shows the names in it (the document's, the files') as
// language::visible() does.
int fail(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", program, language::visible(message).c_str());
    return status_failure;
}

// The document to read: standard input, or the named file.
struct Input {
    // Descriptor 0 also tells main that it opened nothing itself and so has nothing to close.
    int fd = 0;
    std::string name = "<stdin>";
};

std::vector<check::ExportTarget> export_targets(const check::CommandLine& line)
{
    std::vector<check::ExportTarget> targets;
    const auto kinds = check::export_kinds();
    for (std::size_t row = 0; row < kinds.size(); ++row) {
        if (line.exports[row]) {
            targets.push_back({kinds[row].flag, *line.exports[row], &kinds[row]});
        }
    }
    return targets;
}

// Writes every export asked for; gives why the first that could not be
// written was not, or empty when all were.
std::string write_exports(const check::CommandLine& line, const check::ExportInput& input)
{
    std::string failure;
    const auto kinds = check::export_kinds();
    for (std::size_t row = 0; row < kinds.size(); ++row) {
        if (!line.exports[row]) {
            continue;
        }
        const std::string& path = *line.exports[row];
        doing = "writing " + path;
        const std::string nothing =
            kinds[row].nothing_to_write != nullptr ? kinds[row].nothing_to_write(input) : std::string();
        if (!nothing.empty()) {
            std::fprintf(stderr, "%s: %s not written: %s\n", program, language::visible(path).c_str(), nothing.c_str());
            continue;
        }
        const common::WholeFile outcome =
            common::write_file_whole(path, [&](std::ostream& out) { kinds[row].write(input, out); });
        if (!outcome.written()) {
            const std::string message = "cannot write " + path + ": " + common::failure_reason(outcome);
            fail(message);
            if (failure.empty()) {
                failure = message;
            }
        } else if (outcome.other_links != 0) {
            std::fprintf(stderr, "%s: warning: %s\n", program,
                         language::visible(common::split_links_warning(path, outcome)).c_str());
        }
    }
    return failure;
}

// Whether a page is written, which plays a simulated motion back and
// lists the lines that name each constant.
bool writes_page(const check::CommandLine& line)
{
    const std::vector<check::ExportTarget> targets = export_targets(line);
    return std::any_of(
        targets.begin(), targets.end(), [](const check::ExportTarget& target) { return target.flag == "--html"; });
}

// Whether an export asked for shows the diagnostics, or the JSON summary
// lists them: they then keep their records.
bool records_wanted(const check::CommandLine& line)
{
    if (line.json) {
        return true;
    }
    const auto kinds = check::export_kinds();
    for (std::size_t row = 0; row < kinds.size(); ++row) {
        if (line.exports[row] && kinds[row].keeps_records) {
            return true;
        }
    }
    return false;
}

// The status of --help or --version: a text asked for that did not reach
// standard output is a failure.
int asked_text_written(const common::StandardStreams& streams)
{
    if (const int error = common::standard_output_error(streams); error != 0) {
        return fail("cannot write standard output: " + check::reason(error));
    }
    return status_sound;
}

// A run that cannot check its document: the message, and under --json the
// object that says so, so that a script reads the reason where it reads
// the verdict.
int fail_check(const check::CommandLine& line, const std::string& document, const std::string& message)
{
    if (line.json) {
        const std::string json = check::json_failure(document, message);
        std::fwrite(json.data(), 1, json.size(), stdout);
        std::fflush(stdout);
    }
    return fail(message);
}

int check_input(const check::CommandLine& line, const Input& input)
{
    struct stat document {};
    const bool have_status = ::fstat(input.fd, &document) == 0;
    const std::string refusal = check::refuse_targets(export_targets(line), have_status ? &document : nullptr);
    if (!refusal.empty()) {
        return fail_check(line, input.name, refusal);
    }
    if (line.document == "-" && ::isatty(input.fd) == 1) {
        // Someone typing, or waiting for a document that will not come;
        // told only once the exports are known to be taken.
        std::fprintf(stderr,
                     "%s: reading the document from the terminal; end it with Ctrl-D, or name a file: %s FILE\n",
                     program, program);
    }
    check::FdSource source(input.fd);
    check::Diagnostics diagnostics(input.name, stderr);
    if (records_wanted(line)) {
        diagnostics.keep_records();
    }
    // The triangles' records are kept only for an export that draws them,
    // or a simulation that watches them.
    const bool exports = !export_targets(line).empty();
    const bool page = writes_page(line);
    doing = "reading " + input.name;
    const auto result = check::check_document(
        source, diagnostics, {.keep_triangles = exports || line.simulate.has_value(), .keep_constant_uses = page});
    if (result->read_failed()) {
        diagnostics.finish();
        return fail_check(line, input.name, "cannot read " + input.name + ": " + check::reason(result->read_error));
    }
    if (line.simulate) {
        doing = "simulating " + input.name;
        check::SimulationProgressLine progress(stderr, !line.quiet && ::isatty(2) == 1, program);
        // A page plays the motion back: it keeps as many states as it has room for.
        const std::uint64_t frames = page ? check::view::motion_frames(result->model.object_count) : 0;
        result->simulation = check::simulate(
            *result, diagnostics, *line.simulate, 0,
            [&](std::uint64_t done, std::uint64_t total) { progress.update(done, total); }, frames);
        check::report_simulation(*result, diagnostics);
    }
    // One report, whatever renders it.
    check::Report report =
        check::make_report(*result, diagnostics, input.name, check::judge(*result, diagnostics, line.strict));
    report.failure = write_exports(line, {*result, diagnostics, report});
    if (!report.failure.empty()) {
        report.status = status_failure;
    }
    diagnostics.finish();
    doing = "writing the summary of " + input.name;
    if (line.json) {
        const std::string json = check::json_summary(report);
        std::fwrite(json.data(), 1, json.size(), stdout);
    } else if (!line.quiet) {
        check::write_summary(stdout, report);
    }
    // A summary that did not reach its reader is no success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        return fail(std::string("cannot write standard output: ") + check::reason(errno));
    }
    return report.status;
}

// Memory ran out: the advice names the exports, which keep the triangles
// and more that the check alone does not.
int out_of_memory(const check::CommandLine& line, const std::string& document)
{
    std::string keeping;
    const std::vector<check::ExportTarget> targets = export_targets(line);
    for (std::size_t k = 0; k < targets.size(); ++k) {
        keeping += k == 0 ? ", or leave out " : k + 1 == targets.size() ? " and " : ", ";
        keeping += targets[k].flag;
    }
    return fail_check(line, document, "out of memory while " + doing + " (give it more memory" + keeping + ")");
}

}  // namespace

int main(int argc, char** argv)
{
    common::fix_mapping_threshold();
    // The program's own name reaches its messages as any file name does.
    const std::string shown_program = argc > 0 && argv[0] != nullptr ? language::visible(argv[0]) : program;
    program = shown_program.c_str();
    // A file grown past the size limit (ulimit -f) is a write that failed,
    // reported as any other, not a signal that ends the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // A closed standard stream is held with /dev/null, so that the
    // document opened later does not take its number.
    const common::StandardStreams streams = common::hold_standard_streams();
    const check::CommandLine line = check::parse_command_line(argc, argv);
    switch (line.action) {
    case check::CommandLine::Action::help:
        check::write_usage(stdout, program);
        return asked_text_written(streams);
    case check::CommandLine::Action::version:
        std::printf(
            "ellipsoid-check %.*s\n", static_cast<int>(check::project_version.size()), check::project_version.data());
        return asked_text_written(streams);
    case check::CommandLine::Action::usage_error:
        fail(line.error);
        check::write_usage_hint(stderr, program);
        return status_failure;
    case check::CommandLine::Action::check:
        break;
    }
    if (streams.output_closed && !line.quiet) {
        return fail("cannot write standard output: " + check::reason(EBADF));
    }
    if (streams.input_closed && line.document == "-") {
        return fail_check(line, "<stdin>", "cannot read <stdin>: " + check::reason(EBADF));
    }
    Input input;
    if (line.document != "-") {
        input.name = line.document;
        input.fd = ::open(input.name.c_str(), O_RDONLY | O_CLOEXEC);
        if (input.fd < 0) {
            return fail_check(line, input.name, "cannot open " + input.name + ": " + check::reason(errno));
        }
    }
    const int status = common::unless_out_of_memory(
        [&] { return check_input(line, input); }, [&] { return out_of_memory(line, input.name); });
    if (input.fd != 0) {
        ::close(input.fd);
    }
    return status;
}
