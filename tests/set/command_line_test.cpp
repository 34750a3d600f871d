// The command line: its options in both forms, its operands, and the
// usage errors, read on their own and as the program gives them.
#include "set/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "set/support.hpp"

namespace {

using set::CommandLine;
// NOLINTNEXTLINE(misc-unused-using-decls): googletest finds it by argument-dependent lookup.
using set_test::PrintTo;

// Runs the parser on a command line as main would receive it. The arguments come by value because
// the parser takes writable char pointers, and these point into this function's own strings. Those
// strings are gone once it returns, so the result must not refer to them.
CommandLine parse(std::vector<std::string> args)
{
    // The program's name takes place 0, as in main; without it the first real argument would stand
    // there. It goes in before any pointer is taken, since inserting moves the strings.
    args.insert(args.begin(), "ellipsoid-set");
    std::vector<char*> argv;
    argv.reserve(args.size());
    // By reference, so that each pointer is to the string kept in args and not to a copy that ends
    // with its round.
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    // The count includes the program's name: parse({"-h"}) passes 2.
    return set::parse_command_line(static_cast<int>(argv.size()), argv.data());
}

// A command line that must be taken, with what must be read from it. The rows below fill the
// members by position, so a change of their order here must be made in every row too.
struct Accepted {
    // Becomes the last part of the test's name, so googletest needs it unique within the table and
    // made of letters and digits.
    const char* name;
    std::vector<std::string> args;
    // "-" where the line names no document.
    std::string document;
    bool in_place;
    // Empty when the option is not given, which is not the same as an empty file name.
    std::optional<std::string> output;
    bool fit;
    std::optional<std::string> rename;
    // In the order given, each one whole: quotes and the equals sign stay in.
    std::vector<std::string> assignments;
};

class Accepts : public ::testing::TestWithParam<Accepted> {};

TEST_P(Accepts, WhatItAsksFor)
{
    const Accepted& a = GetParam();
    const CommandLine line = parse(a.args);
    // Stops here on any other action, showing the parser's message, since the fields below are
    // only expected to match on a line that was taken.
    ASSERT_EQ(line.action, CommandLine::Action::set) << line.error;
    EXPECT_EQ(line.document, a.document);
    EXPECT_EQ(line.in_place, a.in_place);
    EXPECT_EQ(line.output, a.output);
    EXPECT_EQ(line.fit, a.fit);
    EXPECT_EQ(line.rename, a.rename);
    EXPECT_EQ(line.assignments, a.assignments);
}

// Before --, an operand with an equals sign outside quotes is an assignment and any other is the
// document. A joined value is split at its first equals sign only: --output=a=b gives the file
// a=b. After --, position decides: with d already given, --output=a is an assignment, while a=b
// with no document yet is the document.
INSTANTIATE_TEST_SUITE_P(
    Lines, Accepts,
    ::testing::Values(
        Accepted{"AssignmentsAroundTheDocument",
                 {"width=2", "d.scene", "dt=0.1"},
                 "d.scene",
                 false,
                 {},
                 false,
                 {},
                 {"width=2", "dt=0.1"}},
        Accepted{"StandardInputByDefault", {"width=2"}, "-", false, {}, false, {}, {"width=2"}},
        Accepted{"QuotedNameWithEquals", {"\"a=b\"=1", "-"}, "-", false, {}, false, {}, {"\"a=b\"=1"}},
        Accepted{"InPlaceShort", {"-i", "d", "width=2"}, "d", true, {}, false, {}, {"width=2"}},
        Accepted{"InPlaceLong", {"--in-place", "d", "width=2"}, "d", true, {}, false, {}, {"width=2"}},
        Accepted{"OutputNextArgument", {"-o", "out", "d", "width=2"}, "d", false, "out", false, {}, {"width=2"}},
        Accepted{"OutputJoined", {"-oout", "--fit"}, "-", false, "out", true, {}, {}},
        Accepted{"OutputLongEquals", {"--output=a=b", "--fit"}, "-", false, "a=b", true, {}, {}},
        Accepted{"RenameNextArgument", {"--rename", "moon", "d"}, "d", false, {}, false, "moon", {}},
        Accepted{"RenameEquals", {"--rename=ball:moon", "d"}, "d", false, {}, false, "ball:moon", {}},
        Accepted{"DashDashEndsTheOptions", {"--fit", "--", "--rename"}, "--rename", false, {}, true, {}, {}},
        // After --, the operands go by position: the document, then NAME=VALUE.
        Accepted{"AfterDashDashTheFirstIsTheDocument",
                 {"-i", "--", "a=b.scene", "width=2"},
                 "a=b.scene",
                 true,
                 {},
                 false,
                 {},
                 {"width=2"}},
        Accepted{"AfterDashDashADocumentGivenBefore",
                 {"d", "--", "x=1", "--output=a"},
                 "d",
                 false,
                 {},
                 false,
                 {},
                 {"x=1", "--output=a"}},
        Accepted{"AfterDashDashTheDocumentAfterAnAssignment",
                 {"width=2", "--", "a=b"},
                 "a=b",
                 false,
                 {},
                 false,
                 {},
                 {"width=2"}},
        Accepted{"ADashAloneIsStandardInput", {"--fit", "-"}, "-", false, {}, true, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refused {
    const char* name;
    std::vector<std::string> args;
    // The whole message, compared exactly, so rewording one in the parser means changing it here.
    const char* error;
};

class RefusesAsUsage : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusesAsUsage, WithItsReason)
{
    const Refused& r = GetParam();
    const CommandLine line = parse(r.args);
    EXPECT_EQ(line.action, CommandLine::Action::usage_error);
    EXPECT_EQ(line.error, r.error);
}

// A repeated option is named by its long form even when -o came first, but a missing value is told
// with the form that was typed, as in "-o needs a file name". In the last row --fit stands after
// --, so it is an operand; b is already one document too many.
INSTANTIATE_TEST_SUITE_P(
    Lines, RefusesAsUsage,
    ::testing::Values(Refused{"NothingToSet", {"d"}, "nothing to set: give NAME=VALUE, --fit or --rename"},
                      Refused{"OptionTwice", {"--fit", "d", "--fit"}, "--fit is given twice"},
                      Refused{"OptionTwiceInTwoForms", {"-o", "a", "--output=b", "--fit"}, "--output is given twice"},
                      Refused{"RenameTwice", {"--rename=a", "--rename", "b"}, "--rename is given twice"},
                      Refused{"InPlaceAndOutput",
                              {"-i", "-o", "x", "d", "w=1"},
                              "-i and -o do not go together: -i writes the document itself"},
                      Refused{"InPlaceOnStandardInput",
                              {"-i", "w=1"},
                              "-i needs a document file: standard input cannot be edited in place"},
                      Refused{"UnknownLong", {"--frobnicate", "d"}, "unknown option --frobnicate"},
                      Refused{"UnknownShort", {"-x", "d"}, "unknown option -x"},
                      Refused{"ShortFlagWithMore", {"-ifoo", "d"}, "unknown option -ifoo"},
                      Refused{"ValueForAFlag", {"--fit=yes", "d"}, "--fit takes no value"},
                      Refused{"RenameWithoutName", {"d", "--rename"}, "--rename needs a name"},
                      Refused{"OutputWithoutFile", {"--fit", "-o"}, "-o needs a file name"},
                      Refused{"TwoDocuments", {"a", "b", "--fit"}, "only one document at a time"},
                      Refused{"TwoDocumentsAfterDashDash", {"--", "a", "b", "--fit"}, "only one document at a time"}),
    [](const auto& info) { return std::string(info.param.name); });

// --help and --version end the reading: what stands after them is not read.
TEST(CommandLine, HelpAndVersionEndTheReading)
{
    // Reading goes from left to right, so the unknown option is met before --help and wins. In the
    // next line --frob comes after --help and is never reached.
    EXPECT_EQ(parse({"--frob=1", "--help"}).action, CommandLine::Action::usage_error);
    EXPECT_EQ(parse({"d", "--help", "--frob"}).action, CommandLine::Action::help);
    EXPECT_EQ(parse({"-h"}).action, CommandLine::Action::help);
    EXPECT_EQ(parse({"--fit", "--version"}).action, CommandLine::Action::version);
}

// The program's statuses and streams for each way out of the command line:
// the help on standard output, a usage error as one line and a pointer to
// the help on standard error.
struct Usage {
    const char* name;
    // One string for the whole line, unlike the lists above: "-i width=2" holds two arguments.
    std::string args;
    int status;
    const char* error;  // the usage error's message, or null for the help
};

class ProgramUsage : public ::testing::TestWithParam<Usage> {};

TEST_P(ProgramUsage, StatusAndUsageText)
{
    const Usage& u = GetParam();
    const set_test::RunResult r = set_test::set(u.args);
    EXPECT_EQ(r.status, u.status);
    // A null message marks a help row, which is done here; the checks below would build a string
    // from it.
    if (u.error == nullptr) {
        // Only two fragments are looked for, so the rest of the help can be reworded freely.
        EXPECT_NE(r.out.find("usage: "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("object.FIELD"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
        return;
    }
    const std::string program = ELLIPSOID_SET_PATH;
    // Compared whole, so anything more on standard error fails. The message starts with the path
    // the program was run by, not its bare name.
    EXPECT_EQ(r.err, program + ": " + u.error + "\nTry '" + program + " --help'.\n");
    EXPECT_EQ(r.out, "");
}

// An empty command line is refused with status 2 as well: standard input is the default document,
// but there is nothing to set in it.
INSTANTIATE_TEST_SUITE_P(Cases, ProgramUsage,
                         ::testing::Values(Usage{"Help", "--help", 0, nullptr}, Usage{"HelpShort", "-h", 0, nullptr},
                                           Usage{"UnknownOption", "--frobnicate", 2, "unknown option --frobnicate"},
                                           Usage{"NothingToSet", "", 2,
                                                 "nothing to set: give NAME=VALUE, --fit or --rename"},
                                           Usage{"OptionTwice", "--fit --fit", 2, "--fit is given twice"},
                                           Usage{"InPlaceOnStandardInput", "-i width=2", 2,
                                                 "-i needs a document file: standard input cannot be edited in place"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramUsage, VersionIsTheProjectsOnStandardOutput)
{
    const set_test::RunResult r = set_test::set("--version");
    EXPECT_EQ(r.status, 0);
    // Here the bare name is printed, not the path as in usage errors.
    EXPECT_EQ(r.out, std::string("ellipsoid-set ") + ELLIPSOID_VERSION + "\n");
    EXPECT_EQ(r.err, "");
}

// Every line of the usage fits a terminal of 80 columns.
TEST(ProgramUsage, LinesFitEightyColumns)
{
    // Run from the root directory, so the path must not depend on where the tests start. Quoting
    // keeps a path with spaces as one word.
    const set_test::RunResult r = check_test::run("cd / && " + set_test::quote(ELLIPSOID_SET_PATH) + " --help");
    std::size_t start = 0;
    // Each round takes the text up to the next newline and starts again just after it: for
    // "ab\ncd\n" the lines begin at 0 and 3, and the search from 6 finds nothing and ends the
    // loop.
    for (std::size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = r.out.substr(start, end - start);
        // The program's own path is as long as it is.
        if (line.find(ELLIPSOID_SET_PATH) == std::string::npos) {
            // The newline is not counted, so a line of exactly 80 bytes passes and one of 81
            // fails.
            EXPECT_LE(line.size(), 80u) << line;
        }
    }
}

}  // namespace
