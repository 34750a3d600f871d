#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "check/checker.hpp"

namespace check_test {

// The generator's document for the given size and prefix, read from its
// standard output.
std::string generate(int stacks, int slices, const std::string& prefix = "ball");

// A document checked in memory, with its diagnostics captured.
struct Checked {
    std::unique_ptr<check::CheckResult> result;
    std::vector<std::string> diagnostics;             // "NAME:LINE: error: message" or "warning:", one each
    std::vector<language::DiagnosticRecord> records;  // the same, with their catalogue ids
    std::string summary;
    std::uint64_t problems = 0;  // errors
    std::uint64_t warnings = 0;
};
// Read with `options` as check_document takes them.
Checked check_text(const std::string& text, const std::string& name = "doc", const check::CheckOptions& options = {});

// What a check tells: the diagnostics with what each is about, and the
// summary.
std::string told(const Checked& c);

// The 1-based line of the `nth` (from 0) line that contains `needle`, or 0.
std::uint32_t line_of(const std::string& text, const std::string& needle, int nth = 0);

// Replaces the first occurrence of `from`; fails the test when it is absent.
std::string replace_once(const std::string& text, const std::string& from, const std::string& to);

// Replaces the expression { 1 } of constant real "ball NAME" (width,
// height or depth); fails the test when it is absent.
std::string set_real(const std::string& text, const std::string& name, const std::string& expression);

// The document with the position of object `mass` given by `expression`;
// fails the test when the object is absent.
std::string placed(const std::string& text, const std::string& mass, const std::string& expression);

// A double written with the digits that read back as itself.
std::string exact_text(double x);

// Removes the block starting at the first occurrence of `head_and_more`
// up to and including its "}\n" line and the blank line after it.
std::string remove_block(const std::string& text, const std::string& head_and_more);

// True when a diagnostic of `severity` ("error" or "warning") on `line`
// contains `fragment`.
bool reports(const Checked& c, std::uint32_t line, const std::string& fragment, const char* severity = "error");

// The catalogue id of the first diagnostic on `line` that contains
// `fragment`, if there is one.
std::optional<language::Diag> reported_id(const Checked& c, std::uint32_t line, const std::string& fragment);

// Runs a command through the shell; returns its exit status and captures
// standard output and standard error.
struct RunResult {
    int status = -1;
    std::string out, err;
};
RunResult run(const std::string& command, const std::string& input = "");

std::string read_file(const std::string& path);

// A folder of a test's own, made empty and removed with it.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string at(const std::string& leaf) const { return path_ + "/" + leaf; }
    const std::string& path() const { return path_; }
    // Writes a file of the folder; gives its path.
    std::string write(const std::string& leaf, const std::string& text) const;
    // The names in the folder, sorted.
    std::vector<std::string> names() const;

private:
    std::string path_;
};
std::string temp_path(const std::string& name);

// The document with its dt set to `dt`.
std::string with_dt(const std::string& t, double dt);

// The checker's longest stable step for the document.
double longest_step(const std::string& t);

// Every length expression of the document, the n-th with `before(n)`
// written in front of it.
std::string every_length(const std::string& t, const std::function<std::string(int)>& before);

// The 20 x 40 body whose springs each start longer than at rest by their
// own factor, at nine tenths of its step: it stays bounded as it moves,
// and thin triangles near the poles turn over as the springs let go.
std::string folding_body();

// The direction, across x, that the start the time step's estimate once
// took for every network held nothing of in the stretch of a spring
// between masses p and q.
std::array<double, 3> turned_against_the_old_start(std::size_t p, std::size_t q);

// The 3 x 4 body "b" (air 0.1) at `dt`, with a stiff pair of its template
// apart from it (k 4.6 times the template's, the damp in proportion),
// whose spring is turned against the start the estimate once took: the
// estimate never saw the pair's mode and gave the body's own step,
// 0.00578, where the pair's is 0.00417.
std::string hidden_pair_body(const std::string& dt);

}  // namespace check_test
