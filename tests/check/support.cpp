/*
 * Runs programs, checks documents held in memory and edits their text on behalf of the tests.
 * generate gets a document from the generator program through run; the editing functions look for
 * an exact piece of such a text and put another in its place, so they depend on the tabs and
 * values written there. check_text takes a text through the checker and gathers result, messages
 * and summary in a Checked, which told, reports and reported_id then read. A piece that is not
 * found fails the test through EXPECT, which does not stop it.
 */
#include "support.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "check/export/summary.hpp"

namespace check_test {

// A file that cannot be opened gives an empty string, with no error.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The process id keeps test programs running at the same time apart; within one process the same
// name gives the same path again.
std::string temp_path(const std::string& name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/ellipsoid_check_test_" + std::to_string(::getpid()) + "_" +
           name;
}

// The three files have the same names on each call, so within a process one run must end before
// the next begins. The redirections are put after the command, so in a compound such as "a && b"
// they apply to b alone.
RunResult run(const std::string& command, const std::string& input)
{
    RunResult r;
    const std::string in = temp_path("stdin"), out = temp_path("stdout"), err = temp_path("stderr");
    std::ofstream(in, std::ios::binary) << input;
    const std::string full = command + " < '" + in + "' > '" + out + "' 2> '" + err + "'";
    int raw = std::system(full.c_str());
    // -1 when the shell did not exit normally or could not be started.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_file(out);
    r.err = read_file(err);
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

std::string generate(int stacks, int slices, const std::string& prefix)
{
    // The quotes keep a path with spaces in one piece and pass an empty prefix as an argument of
    // its own.
    RunResult r = run(std::string("'") + ELLIPSOID_GEN_PATH + "' " + std::to_string(stacks) + " " +
                      std::to_string(slices) + " '" + prefix + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

Checked check_text(const std::string& text, const std::string& name, const check::CheckOptions& options)
{
    Checked c;
    std::FILE* sink = std::tmpfile();
    {
        check::MemorySource source(text);
        check::Diagnostics diagnostics(name, sink, 1000000);
        diagnostics.keep_records();
        c.result = check::check_document(source, diagnostics, options);
        diagnostics.finish();
        c.problems = diagnostics.count();
        c.warnings = diagnostics.warnings();
        c.records = diagnostics.records();
        c.summary = check::summary_text(
            check::make_report(*c.result, diagnostics, name, check::judge(*c.result, diagnostics, false)));
    }
    // A stream that was written to has to be repositioned before it is read.
    std::rewind(sink);
    std::string line;
    // Only text ended by a newline becomes an entry; a last piece without one is dropped.
    for (int ch; (ch = std::fgetc(sink)) != EOF;) {
        if (ch == '\n') {
            c.diagnostics.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(ch);
        }
    }
    std::fclose(sink);
    return c;
}

std::string told(const Checked& c)
{
    std::string out;
    for (const language::DiagnosticRecord& r : c.records) {
        out += r.text + " [" + std::to_string(static_cast<int>(r.subject.kind)) + " " +
               std::to_string(r.subject.index) + "]\n";
    }
    return out + c.summary;
}

std::uint32_t line_of(const std::string& text, const std::string& needle, int nth)
{
    std::uint32_t line = 1;
    std::size_t start = 0;
    // <= lets the text after the last newline count as a line, even when it is empty.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (text.compare(start, end - start, needle) == 0 ||
            text.substr(start, end - start).find(needle) != std::string::npos) {
            if (nth-- == 0) {
                return line;
            }
        }
        start = end + 1;
        ++line;
    }
    return 0;
}

std::string replace_once(const std::string& text, const std::string& from, const std::string& to)
{
    // Only the first occurrence is replaced, so `from` must be long enough to single out the place
    // meant.
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "fixture text not found: " << from;
    if (at == std::string::npos) {
        return text;
    }
    return text.substr(0, at) + to + text.substr(at + from.size());
}

// `head_and_more` must start at the first character after the head line's indentation, because
// what stands before it on that line is taken as the indent of the closing brace.
std::string remove_block(const std::string& text, const std::string& head_and_more)
{
    std::size_t at = text.find(head_and_more);
    EXPECT_NE(at, std::string::npos) << "fixture block not found: " << head_and_more;
    if (at == std::string::npos) {
        return text;
    }
    // The closing line has the indentation of the head line.
    std::size_t line_start = text.rfind('\n', at);
    line_start = line_start == std::string::npos ? 0 : line_start + 1;
    const std::string indent = text.substr(line_start, at - line_start);
    // The newline in front and the exact indent make the search pass over the braces of nested
    // blocks, which are indented further.
    const std::string closing = "\n" + indent + "}\n";
    std::size_t end = text.find(closing, at);
    EXPECT_NE(end, std::string::npos);
    if (end == std::string::npos) {
        return text;
    }
    end += closing.size();
    // Takes one blank line after the block with it, so that no double gap is left.
    if (end < text.size() && text[end] == '\n') {
        ++end;
    }
    return text.substr(0, at) + text.substr(end);
}

bool reports(const Checked& c, std::uint32_t line, const std::string& fragment, const char* severity)
{
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "..." + string.
    std::string where = ":";
    where += std::to_string(line);
    where += ": ";
    where += severity;
    where += ": ";
    for (const std::string& d : c.diagnostics) {
        if (d.find(where) != std::string::npos && d.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Where several records fit, the first in the order of the records decides.
std::optional<language::Diag> reported_id(const Checked& c, std::uint32_t line, const std::string& fragment)
{
    for (const language::DiagnosticRecord& r : c.records) {
        if (r.line == line && r.text.find(fragment) != std::string::npos) {
            return r.id;
        }
    }
    return std::nullopt;
}

// Finds the mass by its quoted name, so "b 1" does not match "b 10", then goes back to the nearest
// position and replaces everything up to the velocity line. The object must therefore have its
// position before its name, with a velocity after the position.
std::string placed(const std::string& text, const std::string& mass, const std::string& expression)
{
    const std::size_t name = text.find("\tname\t\t{ \"" + mass + "\" }");
    EXPECT_NE(name, std::string::npos) << mass;
    const std::size_t from = text.rfind("\tposition {", name);
    const std::size_t to = text.find("\n\tvelocity", from);
    std::string out = text;
    out.replace(from, to - from, "\tposition { " + expression + " }");
    return out;
}

std::string exact_text(double x)
{
    // 17 significant digits bring any double back unchanged when read again: 0.1 is written
    // 0.10000000000000001. The longest such text has 24 characters, so 32 bytes are enough.
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", x);
    return text;
}

std::string set_real(const std::string& text, const std::string& name, const std::string& expression)
{
    // The expression must still be 1, so a second change to the same name finds nothing to
    // replace.
    return replace_once(text, "{ \"ball " + name + "\" }\n\texpression\t{ 1 }",
                        "{ \"ball " + name + "\" }\n\texpression\t{ " + expression + " }");
}

ScratchFolder::ScratchFolder(const std::string& name) : path_(temp_path(name))
{
    // Clears what an earlier folder of the same path left behind. Two living ScratchFolders must
    // not share a name, since the second would empty the first.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directory(path_);
}

ScratchFolder::~ScratchFolder()
{
    // With an error code remove_all reports a failed removal there and does not throw, which in a
    // destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchFolder::write(const std::string& leaf, const std::string& text) const
{
    std::string path = at(leaf);
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::vector<std::string> ScratchFolder::names() const
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        found.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order, so the sort is what makes the list comparable.
    std::sort(found.begin(), found.end());
    return found;
}

// The document with its dt set to `dt`.
std::string with_dt(const std::string& t, double dt)
{
    // Needs the dt of 0.001 still in the text, so it works once per document.
    return replace_once(t, "dt\t\t\t{ 0.001 }", "dt\t\t\t{ " + exact_text(dt) + " }");
}

// The checker's longest stable step for the document.
double longest_step(const std::string& t)
{
    const Checked c = check_text(t);
    EXPECT_TRUE(c.result->physics.step.known);
    return c.result->physics.step.longest_step;
}

// Every length expression of the document, the n-th with `before(n)`
// written in front of it.
std::string every_length(const std::string& t, const std::function<std::string(int)>& before)
{
    std::string out;
    std::size_t copied = 0;
    int n = 0;
    const std::string open = "\tlength\t\t{ ";
    for (std::size_t at = t.find(open); at != std::string::npos; at = t.find(open, at + 1)) {
        const std::size_t body = at + open.size(), end = t.find(" }\n", body);
        // `copied` marks how far t has been taken over. Each round adds the text up to the
        // expression, the prefix and the expression; the closing brace goes out with the next
        // round or the final append. The prefix is added without brackets around the expression.
        out.append(t, copied, body - copied).append(before(n++)).append(t, body, end - body);
        copied = end;
    }
    return out.append(t, copied);
}

// The 20 x 40 body whose springs each start longer than at rest by their
// own factor, up to 1.3 (1.3 to the power of a fixed draw in [0, 1)), at
// nine tenths of its step: it stays bounded, and thin triangles near the
// poles turn over as the springs let go.
std::string folding_body()
{
    // The fixed seed gives the same body on every call.
    std::uint64_t state = 4;
    const std::string t = every_length(generate(20, 40), [&state](int) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits over 2^53 fit a double exactly and stay below 1.
        const double draw = static_cast<double>(state >> 11) / static_cast<double>(1ULL << 53);
        // A draw of 0.5 scales the rest length by about 0.877, so that spring starts about 1.14
        // times as long as at rest.
        return exact_text(std::pow(1.3, -draw)) + " * ";
    });
    return replace_once(with_dt(t, 0.9 * longest_step(t)), "radius\t\t{ 0.2 }", "radius\t\t{ 0 }");
}

// The direction, across x, that the start the estimate once took for every
// network held nothing of in the stretch of a spring between masses p and q
// (its pseudo-random sequence from a fixed seed, 3 values per mass).
std::array<double, 3> turned_against_the_old_start(std::size_t p, std::size_t q)
{
    std::vector<double> v;
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    // Mass p has the values from 3p on, so the sequence must be drawn from its start through the
    // higher mass: for 15 and 16 that is 51 values.
    while (v.size() < 3 * (std::max(p, q) + 1)) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        v.push_back(static_cast<double>(state >> 11) / static_cast<double>(1ull << 53) - 0.5);
    }
    const double d[3] = {v[3 * p] - v[3 * q], v[3 * p + 1] - v[3 * q + 1], v[3 * p + 2] - v[3 * q + 2]};
    const double length = std::hypot(d[0], d[1]);
    // The product with d is (d0 d1 - d1 d0) / length = 0. For d = (3, 4, 1) the length is 5 and
    // the result (0.8, -0.6, 0). d must not lie along z, where length would be 0.
    return {d[1] / length, -d[0] / length, 0.0};  // d x z, normalised
}

std::string hidden_pair_body(const std::string& dt)
{
    // The indices belong to the two masses added below, so they depend on the size of the
    // generated body.
    const std::array<double, 3> u = turned_against_the_old_start(15, 16);
    const auto object = [](const std::string& name, double x, double y, double z) {
        return "object\n{\n\ttemplate\t{ \"b\" }\n\tposition\t{ vector { " + exact_text(x) + ", " + exact_text(y) +
               ", " + exact_text(z) + " } }\n\tname\t\t{ \"" + name + "\" }\n}\n\n";
    };
    // u has length 1, so the second mass lies 0.8 from the first, and the spring added next takes
    // that distance as its length.
    std::string t = replace_once(generate(3, 4, "b"), "\nconnection\n{",
                                 "\n" + object("b hidden 1", 3, 0, 0) +
                                     object("b hidden 2", 3 + 0.8 * u[0], 0.8 * u[1], 0.8 * u[2]) + "connection\n{");
    t = replace_once(
        t, "\ncamera\n{",
        "\nconnection\n{\n\ttemplate\t{ \"b\" }\n\tconnect\t\t{ \"b hidden 1\", \"b hidden 2\" }\n\tlength\t\t{ "
        "| object{\"b hidden 1\"}.position - object{\"b hidden 2\"}.position | }\n\tk { 4.6E4 }\n\tdamp { "
        "2.3E3 }\n\tname\t\t{ \"b hidden\" }\n}\n\ncamera\n{");
    // dt goes in as written, so it may be an expression, which with_dt does not allow.
    return replace_once(t, "dt\t\t\t{ 0.001 }", "dt\t\t\t{ " + dt + " }");
}

}  // namespace check_test
