// Every program that writes a file by name writes it the same way: a file
// it replaces keeps its owner, group and mode or is not replaced, a file
// size limit is a failed write with its message and status, and a link
// that the kernel refuses to follow is refused. Each table runs each
// writer: the checker's three exports, the merge's -o and ellipsoid-set's
// -o and -i.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../check/support.hpp"

using namespace check_test;

namespace {

std::string quote(const std::string& path)
{
    return "'" + path + "'";
}

const std::string checker = quote(ELLIPSOID_CHECK_PATH);
const std::string merger = quote(ELLIPSOID_MERGE_PATH);
const std::string setter = quote(ELLIPSOID_SET_PATH);
const std::string generator = quote(ELLIPSOID_GEN_PATH);

// A folder with two bodies' documents, large enough that every writer's
// file outgrows a limit of two blocks of 512 bytes, at a dt that their
// springs are stable at (the 20 x 20 body as generated is unstable).
class Documents : public ScratchFolder {
public:
    explicit Documents(const std::string& name) : ScratchFolder(name)
    {
        const auto stable = [](const std::string& text) {
            return replace_once(text, "dt\t\t\t{ 0.001 }", "dt\t\t\t{ 0.0002 }");
        };
        static const std::string ball = stable(generate(20, 20, "ball")), moon = stable(generate(20, 20, "moon"));
        write("ball.scene", ball);
        write("moon.scene", moon);
    }
};

struct Writer {
    const char* name;
    // The command that writes `target`, run in the shell.
    std::function<std::string(const Documents&, const std::string& target)> command;
    // The target is the document itself (ellipsoid-set -i): it starts as a
    // copy of ball.scene, not as an earlier output.
    bool edits_in_place = false;
};

void PrintTo(const Writer& w, std::ostream* os)
{
    *os << w.name;
}

const std::vector<Writer> writers = {
    {"CheckObj", [](const Documents& d,
                    const std::string& t) { return checker + " --obj " + quote(t) + " " + quote(d.at("ball.scene")); }},
    {"CheckSvg", [](const Documents& d,
                    const std::string& t) { return checker + " --svg " + quote(t) + " " + quote(d.at("ball.scene")); }},
    {"CheckHtml",
     [](const Documents& d, const std::string& t) {
         return checker + " --html " + quote(t) + " " + quote(d.at("ball.scene"));
     }},
    {"MergeOutput",
     [](const Documents& d, const std::string& t) {
         return merger + " -o " + quote(t) + " " + quote(d.at("ball.scene")) + " " + quote(d.at("moon.scene"));
     }},
    {"SetOutput",
     [](const Documents& d, const std::string& t) {
         return setter + " -o " + quote(t) + " " + quote(d.at("ball.scene")) + " width=2";
     }},
    {"SetInPlace", [](const Documents&, const std::string& t) { return setter + " -i " + quote(t) + " width=2"; },
     true},
};

// The target as it is before the write: an earlier output, or for an
// edit in place the document.
std::string earlier_content(const Writer& w, const Documents& d)
{
    return w.edits_in_place ? read_file(d.at("ball.scene")) : std::string("earlier output\n");
}

std::string make_target(const Writer& w, const Documents& d, const std::string& leaf)
{
    return d.write(leaf, earlier_content(w, d));
}

// The names in the folder that are temporary files of a writer.
std::vector<std::string> temporary_files(const Documents& d)
{
    std::vector<std::string> left;
    for (const std::string& name : d.names()) {
        if (name.find(".part") != std::string::npos) {
            left.push_back(name);
        }
    }
    return left;
}

struct stat status_of(const std::string& path)
{
    struct stat s {};
    EXPECT_EQ(::stat(path.c_str(), &s), 0) << path;
    return s;
}

class EveryWriter : public ::testing::TestWithParam<Writer> {};

// Run by root, a writer replaces a file of another owner with one of the
// same owner, group and mode, as sed -i does: its owner can still read it.
TEST_P(EveryWriter, KeepsTheOwnerGroupAndModeOfTheFileItReplaces)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another owner needs root";
    }
    const Writer& w = GetParam();
    const Documents d(std::string("owner_") + w.name);
    const std::string target = make_target(w, d, "target");
    ASSERT_EQ(::chown(target.c_str(), 1234, 5678), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const std::string before = read_file(target);
    const RunResult r = run(w.command(d, target));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file(target), before);
    const struct stat after = status_of(target);
    EXPECT_EQ(after.st_uid, 1234u);
    EXPECT_EQ(after.st_gid, 5678u);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(temporary_files(d), std::vector<std::string>{});
}

// Where the new file cannot be given that owner (the writer is not root),
// the file is not replaced, and the message says why.
TEST_P(EveryWriter, LeavesAFileWhoseOwnerItCannotKeep)
{
    if (::geteuid() != 0 || std::system("command -v setpriv > /dev/null") != 0) {
        GTEST_SKIP() << "needs root and setpriv to run a writer as another user";
    }
    const Writer& w = GetParam();
    const Documents d(std::string("foreign_owner_") + w.name);
    ASSERT_EQ(::chmod(d.path().c_str(), 0777), 0);
    const std::string target = make_target(w, d, "target");
    ASSERT_EQ(::chown(target.c_str(), 1234, 5678), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    const std::string before = read_file(target);
    const RunResult r = run("setpriv --reuid=4321 --regid=4321 --clear-groups " + w.command(d, target));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(": cannot write " + target + ": the new file cannot be given the owner and group of " +
                         target + " (1234:5678): Operation not permitted; " + target + " is left as it was\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read_file(target), before);
    EXPECT_EQ(temporary_files(d), std::vector<std::string>{});
}

// A file size limit (ulimit -f) with SIGXFSZ at its default is a write
// that failed: the message, status 2, the target as it was, no temporary
// file left.
TEST_P(EveryWriter, TakesAFileSizeLimitAsAFailedWrite)
{
    std::signal(SIGXFSZ, SIG_DFL);  // as a shell starts the writer
    const Writer& w = GetParam();
    const Documents d(std::string("size_limit_") + w.name);
    const std::string target = make_target(w, d, "target");
    const std::string before = read_file(target);
    const RunResult r = run("trap - XFSZ; ulimit -f 2; " + w.command(d, target));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(target), before);
    EXPECT_EQ(temporary_files(d), std::vector<std::string>{});
}

// A link in a folder mounted nosymfollow is one the kernel does not follow:
// the writer does not write through it either (where a mount of its own
// can be made: root, and unshare).
TEST_P(EveryWriter, RefusesALinkTheKernelDoesNotFollow)
{
    if (::geteuid() != 0 || std::system("command -v unshare > /dev/null") != 0) {
        GTEST_SKIP() << "needs root and unshare to mount a folder nosymfollow";
    }
    const Writer& w = GetParam();
    const Documents d(std::string("nosymfollow_") + w.name);
    const std::string named = make_target(w, d, "named");
    std::filesystem::create_symlink("named", d.at("link"));
    const std::string before = read_file(named);
    const std::string folder = quote(d.path());
    const RunResult r =
        run("unshare -m sh -c \"mount --bind " + folder + " " + folder + " && mount -o remount,bind,nosymfollow " +
            folder + " " + folder + " && " + w.command(d, d.at("link")) + "\"");
    EXPECT_EQ(r.status, 2) << r.err;
    // (ellipsoid-set -i cannot open it to read it, and says so.)
    EXPECT_NE(r.err.find(d.at("link") + ": Too many levels of symbolic links\n"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(named), before);
    EXPECT_TRUE(std::filesystem::is_symlink(d.at("link")));
    EXPECT_EQ(temporary_files(d), std::vector<std::string>{});
}

// With fs.protected_symlinks, a link of another owner in a sticky folder
// that anyone may write to is not followed: nor is it by a writer.
TEST_P(EveryWriter, RefusesAProtectedLink)
{
    if (::geteuid() != 0 || read_file("/proc/sys/fs/protected_symlinks") != "1\n") {
        GTEST_SKIP() << "needs root and fs.protected_symlinks = 1";
    }
    const Writer& w = GetParam();
    const Documents d(std::string("protected_") + w.name);
    const std::string named = make_target(w, d, "named");
    ASSERT_EQ(::mkdir(d.at("sticky").c_str(), 01777), 0);
    ASSERT_EQ(::chmod(d.at("sticky").c_str(), 01777), 0);
    const std::string link = d.at("sticky/link");
    std::filesystem::create_symlink(named, link);
    ASSERT_EQ(::lchown(link.c_str(), 1234, 1234), 0);
    const std::string before = read_file(named);
    const RunResult r = run(w.command(d, link));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(link + ": Permission denied\n"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(named), before);
    EXPECT_EQ(temporary_files(d), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Writers, EveryWriter, ::testing::ValuesIn(writers),
                         [](const auto& info) { return std::string(info.param.name); });

// The generator writes to standard output: a file size limit there is a
// failed write too, with its documented status, 1.
TEST(Generator, TakesAFileSizeLimitAsAFailedWrite)
{
    std::signal(SIGXFSZ, SIG_DFL);  // as a shell starts the generator
    const RunResult r = run("trap - XFSZ; ulimit -f 2; " + generator + " 20 20 ball > /dev/null; " + generator +
                            " 20 20 ball > " + quote(temp_path("limited.scene")));
    std::remove(temp_path("limited.scene").c_str());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("error: cannot write output: File too large\n"), std::string::npos) << r.err;
}

}  // namespace
