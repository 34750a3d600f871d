/*
 * Tests the generator's command line at two depths: whole in-process runs through
 * cli::run_generator, and direct calls to cli::read_count and cli::parse_command_line. For most
 * runs run_with builds the argument list, catches both streams in temporary files and hands back
 * an Outcome, which the tests compare with exact expected texts. The prefix warning test goes one
 * step further and passes each document to the separate checker program, so that the warning and
 * the checker's verdict must agree.
 */
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "cli/command_line.hpp"
#include "cli/generator.hpp"
#include "support/memory_sink.hpp"

namespace {

// The word prog here is the zeroth argument that run_with supplies, so these texts fit only runs
// made through it.
const std::string usage_text = "usage:\nprog <stacks> <slices> <prefix>\n"
                               "note:\tYou will probably want to edit the templates and\n"
                               "\tdefinitions after you have created a new ellipsoid.\n";
const std::string bounds_line = "prog error: stacks must be > 1 and slices > 2.\n";
const std::string limit_line = "prog error: stacks and slices must be at most 2147483647.\n";

// The status is the plain return value of run_generator, so a refusal shows as -1 here and not as
// the 255 that a parent process would see.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Returns everything in the file from its first byte, wherever writing left the position. The file
// stays open and the caller closes it.
std::string read_file(std::FILE* file)
{
    std::string text;
    std::rewind(file);
    // The character is held in an int so that a byte of value 255 stays distinct from EOF.
    for (int c; (c = std::fgetc(file)) != EOF;) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

// Runs the front end in this process with argv = {"prog", arguments...}.
Outcome run_with(const std::vector<std::string>& arguments)
{
    // The pointers borrow the strings of the arguments vector, which outlives the call. No null
    // pointer is appended, so the count passed along is what bounds the list.
    std::vector<const char*> argv{"prog"};
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // Output goes to a bare descriptor and so bypasses the buffer of out, whereas err is a
    // buffered stream and is flushed before it is read.
    const int status = cli::run_generator(static_cast<int>(argv.size()), argv.data(), fileno(out), err);
    std::fflush(err);
    Outcome outcome{status, read_file(out), read_file(err)};
    std::fclose(out);
    std::fclose(err);
    return outcome;
}

// expected_err is the whole of standard error, compared for equality, so an additional line fails
// the case too.
struct RefusalCase {
    std::vector<std::string> arguments;
    std::string expected_err;
};

TEST(CommandLine, RefusesWithTheUsageTextStatusMinusOneAndNoOutput)
{
    // The number of arguments is judged first, then the upper limit, then the lower bounds: 1 with
    // 2147483648 breaks both rules and gets the limit line. Counts far below zero are merely too
    // small, so they get the bounds line. 4294967299 is 2^32 + 3 and would pass as 3 if it were
    // cut to 32 bits.
    const std::vector<RefusalCase> cases = {
        {{}, usage_text},
        {{"3", "4"}, usage_text},
        {{"3", "4", "ball", "extra"}, usage_text},
        {{"1", "3", "p"}, bounds_line + usage_text},
        {{"2", "2", "p"}, bounds_line + usage_text},
        {{"0", "0", "p"}, bounds_line + usage_text},
        {{"abc", "5", "p"}, bounds_line + usage_text},
        {{"-2", "4", "p"}, bounds_line + usage_text},
        {{"", "4", "p"}, bounds_line + usage_text},
        {{"2", "+-4", "p"}, bounds_line + usage_text},
        {{"-2147483649", "4", "p"}, bounds_line + usage_text},
        {{"-99999999999999999999", "4", "p"}, bounds_line + usage_text},
        {{"2147483648", "4", "p"}, limit_line + usage_text},
        {{"3", "99999999999999999999", "p"}, limit_line + usage_text},
        {{"  4294967299", "4", "p"}, limit_line + usage_text},
        {{"1", "2147483648", "p"}, limit_line + usage_text},
    };
    for (const RefusalCase& refusal : cases) {
        // Brackets keep empty arguments visible in a failure message: an empty string, 4 and p
        // show as [][4][p].
        std::string shown;
        for (const std::string& argument : refusal.arguments) {
            shown += "[" + argument + "]";
        }
        const Outcome outcome = run_with(refusal.arguments);
        EXPECT_EQ(outcome.status, -1) << shown;
        EXPECT_EQ(outcome.err, refusal.expected_err) << shown;
        EXPECT_EQ(outcome.out, "") << shown;
    }
}

// A lone --help or --version is answered on standard output with status
// 0; any other list, --help among more arguments or -h included, is read as
// the three arguments are.
TEST(CommandLine, HelpAndVersionAloneAreAnsweredOnStandardOutput)
{
    const Outcome help = run_with({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, usage_text);
    EXPECT_EQ(help.err, "");
    const Outcome version = run_with({"--version"});
    EXPECT_EQ(version.status, 0);
    // The macro must expand to a string literal, because it is joined to its neighbours by literal
    // concatenation.
    EXPECT_EQ(version.out, "ellipsoid-gen " ELLIPSOID_VERSION "\n");
    EXPECT_EQ(version.err, "");
    // Three arguments starting with --version are taken as stacks, slices and prefix. The first
    // has no leading number and reads as 0, hence the bounds line rather than the usage text
    // alone.
    const std::vector<RefusalCase> others = {
        {{"-h"}, usage_text},
        {{"--help", "2"}, usage_text},
        {{"--HELP"}, usage_text},
        {{"--version", "3", "4"}, bounds_line + usage_text},
    };
    for (const RefusalCase& other : others) {
        const Outcome outcome = run_with(other.arguments);
        EXPECT_EQ(outcome.status, -1) << other.arguments.front();
        EXPECT_EQ(outcome.err, other.expected_err) << other.arguments.front();
        EXPECT_EQ(outcome.out, "") << other.arguments.front();
    }
}

// run_with cannot express this case, since it puts prog in front of every list. With a count of 0
// the usage text falls back to a fixed program name, and the status is still -1.
TEST(CommandLine, WithoutAZerothArgumentNamesTheProgramEllipsoidGen)
{
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const char* const no_arguments[] = {nullptr};
    EXPECT_EQ(cli::run_generator(0, no_arguments, fileno(out), err), -1);
    std::fflush(err);
    EXPECT_EQ(read_file(err), "usage:\nellipsoid-gen <stacks> <slices> <prefix>\n"
                              "note:\tYou will probably want to edit the templates and\n"
                              "\tdefinitions after you have created a new ellipsoid.\n");
    EXPECT_EQ(read_file(out), "");
    std::fclose(out);
    std::fclose(err);
}

// atoi serves as the reference, which works only while each text fits an int, because its result
// is undefined beyond that. Reading skips leading white space, takes one optional sign and stops
// at the first character that is not a digit: 1e5 gives 1, 4.9 gives 4, and +-4 gives 0.
TEST(CommandLine, ReadsCountsAsAtoiDoesWithinThe32BitRange)
{
    const char* const texts[] = {"3",          "  3xyz",      "+4",   "-7",     "\t\n 12", "0",    "007", "1e5",
                                 "4.9",        "x3",          "",     "+",      "-",       " - 3", "+-4", "-0",
                                 "2147483647", "-2147483648", "12 3", "\v\f\r9"};
    for (const char* text : texts) {
        EXPECT_EQ(cli::read_count(text), std::atoi(text)) << "[" << text << "]";
    }
}

// Only the side of the range is fixed, not the value returned, so read_count may clamp as it likes
// as long as the result lies outside int. 18446744073709551617 is 2^64 + 1 and would come out as 1
// if 64-bit arithmetic wrapped.
TEST(CommandLine, ReadsCountsBeyond32BitsAsBeyondTheRange)
{
    EXPECT_GT(cli::read_count("2147483648"), INT_MAX);
    EXPECT_GT(cli::read_count("18446744073709551617"), INT_MAX);
    EXPECT_GT(cli::read_count("999999999999999999999999999999"), INT_MAX);
    EXPECT_LT(cli::read_count("-2147483649"), INT_MIN);
    EXPECT_LT(cli::read_count("-999999999999999999999999999999"), INT_MIN);
}

// Calls the parser alone, because a full run of the last case would ask for about 4.6e18 nodes.
// The limits are inclusive: 2 stacks, 3 slices and INT_MAX for both are accepted. The prefix may
// be empty, and its spaces, percent signs, quotes and line feeds come through unchanged.
TEST(CommandLine, AcceptsTheSmallestAndLargestCountsAndKeepsThePrefixVerbatim)
{
    const struct {
        std::vector<const char*> argv;
        int stacks;
        int slices;
        std::string prefix;
    } cases[] = {
        {{"prog", "2", "3", "p"}, 2, 3, "p"},
        {{"prog", "  3xyz", "+4", ""}, 3, 4, ""},
        {{"prog", "2147483647", "2147483647", " a %s\n\"b\" "}, INT_MAX, INT_MAX, " a %s\n\"b\" "},
    };
    for (const auto& accepted : cases) {
        const cli::CommandLine line =
            cli::parse_command_line(static_cast<int>(accepted.argv.size()), accepted.argv.data());
        EXPECT_EQ(line.refusal, cli::Refusal::none);
        EXPECT_EQ(line.run.stacks, accepted.stacks);
        EXPECT_EQ(line.run.slices, accepted.slices);
        EXPECT_EQ(line.run.prefix, accepted.prefix);
    }
}

TEST(CommandLine, AcceptedRunWritesTheDocumentAndNothingToStandardError)
{
    const Outcome outcome = run_with({"  3xyz", "+4", "ball"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    // Three stacks are numbered 0 to 2 and four slices 0 to 3, so 2_3 is the last node and a name
    // with 3_0 would mean one stack too many.
    EXPECT_TRUE(outcome.out.starts_with("air\t\t\t{ 0.1 }\n"));
    EXPECT_NE(outcome.out.find("\tname\t\t{ \"ball 2_3\" }\n"), std::string::npos) << "3 stacks of 4 slices";
    EXPECT_EQ(outcome.out.find("ball 3_0"), std::string::npos);
}

std::string prefix_warning(const std::string& held)
{
    return "prog warning: the prefix holds " + held +
           ", which ends a quoted name: the names made from it cannot be read back from the document; give a "
           "prefix without double quotes or line ends.\n";
}

// A prefix that ends a quoted name early is warned of on standard error;
// the document, its status and its bytes are those of any other prefix.
// The checker agrees: a document with the warning is one it cannot read
// back, a document without it is sound.
TEST(CommandLine, WarnsOfAPrefixWhoseNamesCannotBeReadBack)
{
    // The warning lists kinds of characters in a fixed order, double quote, line feed, carriage
    // return, whatever their order in the prefix: in the fifth case the carriage return comes
    // first but is named second. Braces, hash signs, tabs and backslashes bring no warning.
    const struct {
        std::string prefix;
        std::string held;  // empty: no warning
    } cases[] = {
        {"a\"b", "a double quote"},
        {"\"", "a double quote"},
        {"a\nb", "a line feed"},
        {"a\rb", "a carriage return"},
        {"a\r\nb", "a line feed and a carriage return"},
        {"\"x\ny\r", "a double quote, a line feed and a carriage return"},
        {"", ""},
        {"soft body", ""},
        {"a{b}#c", ""},
        {"tab\there \\ 'q' \x01", ""},
    };
    const std::string checker = ELLIPSOID_CHECK_PATH;
    for (const auto& c : cases) {
        const Outcome outcome = run_with({"2", "3", c.prefix});
        EXPECT_EQ(outcome.status, 0) << c.prefix;
        EXPECT_EQ(outcome.err, c.held.empty() ? "" : prefix_warning(c.held)) << c.prefix;
        EXPECT_NE(outcome.out.find("\tname\t\t{ \"" + c.prefix + " 1_2\" }\n"), std::string::npos) << c.prefix;
        // Byte for byte the document of a plain prefix of the same length,
        // the prefix put in its place.
        const std::string plain(c.prefix.size(), '\a');
        std::string expected = run_with({"2", "3", plain}).out;
        // The search resumes behind the text just put in. An empty prefix must skip the loop,
        // since an empty search text matches at every position and the step would be 0, so the
        // loop would never end.
        for (std::size_t at = 0; !plain.empty() && (at = expected.find(plain, at)) != std::string::npos;
             at += c.prefix.size()) {
            expected.replace(at, plain.size(), c.prefix);
        }
        EXPECT_TRUE(outcome.out == expected) << c.prefix;

        // The checker gets the document by the path of an inherited descriptor, so the file must
        // stay open until system returns. The flush matters because another process sees only what
        // has left this stream's buffer.
        std::FILE* document = std::tmpfile();
        std::fwrite(outcome.out.data(), 1, outcome.out.size(), document);
        std::fflush(document);
        const std::string command =
            "'" + checker + "' /dev/fd/" + std::to_string(fileno(document)) + " >/dev/null 2>&1";
        const int checked = std::system(command.c_str());
        std::fclose(document);
        // system returns a wait status, not an exit code. A checker that was killed counts as -1
        // and one that the shell could not start as 127, so neither can pass for the expected 0 or
        // 1.
        EXPECT_EQ(WIFEXITED(checked) ? WEXITSTATUS(checked) : -1, c.held.empty() ? 0 : 1) << c.prefix;
    }
}

// A refused command line says only why, whatever the prefix holds.
TEST(CommandLine, NoPrefixWarningOnARefusedCommandLine)
{
    // One line for each kind of refusal: lower bound, upper limit and number of arguments. Each
    // prefix would earn a warning in an accepted run, and the exact comparison leaves no room for
    // one.
    EXPECT_EQ(run_with({"1", "3", "a\"b"}).err, bounds_line + usage_text);
    EXPECT_EQ(run_with({"3", "2147483648", "a\nb"}).err, limit_line + usage_text);
    EXPECT_EQ(run_with({"3", "4", "a\"b", "extra"}).err, usage_text);
}

}  // namespace
