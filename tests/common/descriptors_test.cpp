// The standard streams held open: a closed one is given /dev/null, so that
// no file opened later takes its number, and said to have been closed; and
// every program's --help and --version, whose text must reach standard
// output or fail with a message.
#include "common/descriptors.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "check/support.hpp"

namespace {

// A case of a table is shown by its name in the test output.
template <typename Case>
requires requires(const Case& c)
{
    c.name;
}
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

struct Closed {
    const char* name;
    std::vector<int> closed;  // the descriptors closed before they are held
};

class HoldStandardStreams : public ::testing::TestWithParam<Closed> {};

bool is_open(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

// In a child process of its own, whose descriptors it closes: each closed
// one is open again and said to have been closed, the others are left and
// said to be open, and a file opened afterwards takes a number above 2.
TEST_P(HoldStandardStreams, GivesEachClosedOneDevNull)
{
    const Closed& c = GetParam();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (const int fd : c.closed) {
            ::close(fd);
        }
        const common::StandardStreams streams = common::hold_standard_streams();
        const std::vector<bool> said = {streams.input_closed, streams.output_closed, streams.error_closed};
        int wrong = 0;
        for (int fd = 0; fd < 3; ++fd) {
            const bool closed = std::find(c.closed.begin(), c.closed.end(), fd) != c.closed.end();
            wrong |= (said[static_cast<std::size_t>(fd)] != closed ? 1 : 0) | (is_open(fd) ? 0 : 2);
        }
        const int later = ::open("/dev/null", O_RDONLY);
        wrong |= later > 2 ? 0 : 4;
        // A closed standard output is a failure to write, whatever /dev/null took.
        wrong |= common::standard_output_error(streams) == (streams.output_closed ? EBADF : 0) ? 0 : 8;
        ::_exit(wrong);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: said wrongly, 2: left closed, 4: a file took 0-2, 8: output error";
}

INSTANTIATE_TEST_SUITE_P(Descriptors, HoldStandardStreams,
                         ::testing::Values(Closed{"None", {}}, Closed{"Input", {0}}, Closed{"Output", {1}},
                                           Closed{"Error", {2}}, Closed{"InputAndError", {0, 2}},
                                           Closed{"All", {0, 1, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A program, with the status and the words of its failure to write.
struct Program {
    const char* name;
    const char* path;
    int failure;               // the documented status of an output that cannot be written
    const char* cannot_write;  // what follows the program's name on standard error
};

class AskedText : public ::testing::TestWithParam<Program> {};

// --help and --version to a full device or a closed standard output say
// that the text was not written, with the program's failure status; to a
// pipe they are written with status 0.
TEST_P(AskedText, ThatCannotBeWrittenIsAFailure)
{
    const Program& p = GetParam();
    for (const std::string option : {"--help", "--version"}) {
        const check_test::RunResult written = check_test::run(std::string("'") + p.path + "' " + option);
        EXPECT_EQ(written.status, 0) << option;
        EXPECT_NE(written.out, "") << option;
        struct Where {
            const char* redirection;
            const char* reason;
        };
        for (const Where& where :
             {Where{"> /dev/full", "No space left on device"}, Where{">&-", "Bad file descriptor"}}) {
            // In a group, so that the redirection is the last.
            const check_test::RunResult r =
                check_test::run("{ '" + std::string(p.path) + "' " + option + " " + where.redirection + "; }");
            EXPECT_EQ(r.status, p.failure) << option << " " << where.redirection;
            EXPECT_EQ(r.err, std::string(p.path) + p.cannot_write + where.reason + "\n")
                << option << " " << where.redirection;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, AskedText,
    ::testing::Values(Program{"Generator", ELLIPSOID_GEN_PATH, 1, " error: cannot write output: "},
                      Program{"Checker", ELLIPSOID_CHECK_PATH, 2, ": cannot write standard output: "},
                      Program{"Merge", ELLIPSOID_MERGE_PATH, 2, ": cannot write standard output: "},
                      Program{"Set", ELLIPSOID_SET_PATH, 2, ": cannot write standard output: "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
