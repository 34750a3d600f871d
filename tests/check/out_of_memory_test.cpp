// Memory that runs out: each program, run under a limit of address space
// (as ulimit -v sets it) too small for its work, says so with its
// documented status, removes its temporary file and leaves the file it was
// to write as it was. Threads that cannot start, and exceptions on the
// threads that did, come to the same message.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/atomic_file.hpp"
#include "common/worker.hpp"
#include "language/diagnostics.hpp"
#include "language/source.hpp"
#include "language/token_stream.hpp"
#include "support.hpp"
#include "support/run_program.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SANITIZED_BUILD 1
#endif
#endif

using namespace check_test;

namespace {

// Enough for every program to start, not for its work on the body below
// (nor for the generator's writer thread).
constexpr std::uint64_t limit = std::uint64_t{10} << 20;

// A body whose model alone outgrows the limit.
const std::string& large_body()
{
    static const std::string text = generate(100, 100, "ball");
    return text;
}

struct Case {
    const char* name;
    const char* program;
    // The arguments, given the folder with body.scene and ball.scene.
    std::function<std::vector<std::string>(const ScratchFolder&)> arguments;
    int status;
    std::string message;  // after "PROGRAM: " or "PROGRAM "
    // A file that exists before the run and must be as it was after it,
    // or empty.
    std::string kept;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<Case> cases()
{
    const std::string check = ELLIPSOID_CHECK_PATH, merge = ELLIPSOID_MERGE_PATH, set = ELLIPSOID_SET_PATH;
    return {
        {"CheckHtmlOfANewPage", ELLIPSOID_CHECK_PATH,
         [](const ScratchFolder& f) {
             return std::vector<std::string>{"--html", f.at("page.html"), f.at("body.scene")};
         },
         2, "out of memory while reading FOLDER/body.scene (give it more memory, or leave out --html)\n", ""},
        {"CheckExportsOverAnEarlierPage", ELLIPSOID_CHECK_PATH,
         [](const ScratchFolder& f) {
             return std::vector<std::string>{
                 "--obj", f.at("body.obj"), "--html", f.at("page.html"), f.at("body.scene")};
         },
         2, "out of memory while reading FOLDER/body.scene (give it more memory, or leave out --obj and --html)\n",
         "page.html"},
        {"CheckAlone", ELLIPSOID_CHECK_PATH,
         [](const ScratchFolder& f) { return std::vector<std::string>{f.at("body.scene")}; }, 2,
         "out of memory while reading FOLDER/body.scene (give it more memory)\n", ""},
        {"MergeToAFile", ELLIPSOID_MERGE_PATH,
         [](const ScratchFolder& f) {
             return std::vector<std::string>{"-o", f.at("scene.scene"), f.at("body.scene"), f.at("ball.scene")};
         },
         2, "out of memory while merging 2 documents (give it more memory)\n", "scene.scene"},
        {"SetToAFile", ELLIPSOID_SET_PATH,
         [](const ScratchFolder& f) {
             return std::vector<std::string>{"-o", f.at("scene.scene"), f.at("body.scene"), "width=2"};
         },
         2, "out of memory while editing FOLDER/body.scene (give it more memory)\n", "scene.scene"},
        {"SetInPlace", ELLIPSOID_SET_PATH,
         [](const ScratchFolder& f) {
             return std::vector<std::string>{"-i", f.at("body.scene"), "width=2"};
         },
         2, "out of memory while editing FOLDER/body.scene (give it more memory)\n", "body.scene"},
        {"Generate", ELLIPSOID_GEN_PATH,
         [](const ScratchFolder&) {
             return std::vector<std::string>{"4", "6", "ball"};
         },
         1, "error: out of memory (give it more memory)\n", ""},
    };
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

class OutOfMemory : public ::testing::TestWithParam<Case> {};

TEST_P(OutOfMemory, IsToldWithTheStatusAndLeavesEveryFileAsItWas)
{
#ifdef SANITIZED_BUILD
    GTEST_SKIP() << "a sanitizer reserves more address space than any limit leaves";
#endif
    const Case& c = GetParam();
    const ScratchFolder folder(std::string("out_of_memory_") + c.name);
    folder.write("body.scene", large_body());
    folder.write("ball.scene", generate(4, 6, "moon"));
    if (!c.kept.empty() && c.kept != "body.scene") {
        folder.write(c.kept, "earlier content\n");
    }
    const std::vector<std::string> before = folder.names();
    const std::string kept_before = c.kept.empty() ? std::string() : read_file(folder.at(c.kept));

    testing_support::ProgramRun run{c.arguments(folder)};
    run.address_space_limit = limit;
    const testing_support::ProgramResult r = testing_support::run_program(c.program, run);

    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.exit_status, c.status) << r.err;
    const std::string separator = c.status == 1 ? " " : ": ";
    const std::string expected = c.program + separator + replaced(c.message, "FOLDER", folder.path());
    ASSERT_GE(r.err.size(), expected.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - expected.size()), expected) << r.err;
    // No temporary file, no new target; the one that was is as it was.
    EXPECT_EQ(folder.names(), before);
    if (!c.kept.empty()) {
        EXPECT_TRUE(read_file(folder.at(c.kept)) == kept_before) << c.kept << " changed";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, OutOfMemory, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A writer that runs out of memory leaves no temporary file, and the
// target as it was; what it threw goes on to the program.
TEST(OutOfMemoryOnAWrite, LeavesNoFileBehind)
{
    const ScratchFolder folder("out_of_memory_write");
    const std::string target = folder.write("page.html", "earlier content\n");
    const auto write = [&] {
        common::write_file_whole(target, [](std::ostream& out) {
            out << "a first part of the page\n";
            throw std::bad_alloc();
        });
    };
    EXPECT_THROW(write(), std::bad_alloc);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"page.html"});
    EXPECT_EQ(read_file(target), "earlier content\n");
}

// A source that gives `before` bytes of lines, then fails as memory that
// runs out does.
class RunningOut final : public language::Source {
public:
    explicit RunningOut(std::size_t before) : left_(before) {}
    std::size_t read(char* buffer, std::size_t capacity) override
    {
        if (left_ == 0) {
            throw std::bad_alloc();
        }
        const std::size_t n = std::min(capacity, left_);
        for (std::size_t k = 0; k < n; ++k) {
            buffer[k] = (k % 16 == 15) ? '\n' : 'a';
        }
        left_ -= n;
        return n;
    }
    int error() const override { return 0; }

private:
    std::size_t left_;
};

// On the reading thread or the calling one, whatever the number of lexers,
// what the source throws reaches the reader of the tokens, where a thread
// of its own would have ended the program.
TEST(OutOfMemoryOnAThread, ReachesTheReaderOfTheTokens)
{
    for (const unsigned workers : {1u, 2u, 4u}) {
        RunningOut source(1 << 20);
        language::Diagnostics unheard("", nullptr);
        language::TokenStream tokens(source, unheard, workers, nullptr, 4096);
        const auto read_all = [&] {
            while (!tokens.peek().is(language::Tok::end)) {
                tokens.advance();
            }
        };
        EXPECT_THROW(read_all(), std::bad_alloc) << workers << " workers";
    }
}

// A worker's exception is thrown where it is joined; one not joined is
// waited for as it goes, without ending the program.
TEST(OutOfMemoryOnAThread, AWorkerThrowsWhereItIsJoined)
{
    common::Worker failing([] { throw std::bad_alloc(); });
    EXPECT_THROW(failing.join(), std::bad_alloc);
    std::atomic<bool> done{false};
    {
        const common::Worker unjoined([&] { done = true; });
    }
    EXPECT_TRUE(done);
    common::Worker fine([] {});
    EXPECT_NO_THROW(fine.join());
}

}  // namespace
