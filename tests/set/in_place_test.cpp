// -i as it meets what is not a document of its own: what is no regular
// file, or names an open descriptor, is refused before it is opened; a
// document another writer changes while it is edited is left as that
// writer left it.
#include "set/in_place.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "set/command_line.hpp"
#include "set/set.hpp"
#include "set/support.hpp"

using namespace set_test;
using check_test::generate;
using check_test::read_file;

namespace {

// NOLINTNEXTLINE(misc-unused-using-decls): googletest finds it by argument-dependent lookup.
using set_test::PrintTo;

struct NoFile {
    const char* name;
    std::string command;  // run in a folder holding doc.scene and the FIFO fifo, with $SET
    std::string message;  // standard error after the program's name
};

class RefusedInPlace : public ::testing::TestWithParam<NoFile> {};

// Each is refused with status 2, the document left as it was, and the
// FIFO without a writer is not waited for (a wait would be ended by the
// time limit, with status 124).
TEST_P(RefusedInPlace, BeforeItIsOpened)
{
    const NoFile& c = GetParam();
    Folder folder(std::string("no_file_") + c.name);
    const std::string text = generate(2, 3, "ball");
    const std::string path = folder.write("doc.scene", text);
    ASSERT_EQ(::mkfifo(folder.at("fifo").c_str(), 0600), 0);
    const RunResult r = check_test::run("cd " + quote(folder.path()) + " && SET=" + quote(ELLIPSOID_SET_PATH) +
                                        " && { timeout 60 " + c.command + "; }");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, ELLIPSOID_SET_PATH + (": " + c.message) + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(read_file(path) == text);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"doc.scene", "fifo"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedInPlace,
    ::testing::Values(
        NoFile{"DevStdin", "\"$SET\" -i /dev/stdin width=2 < doc.scene",
               "-i needs a document file: /dev/stdin names an open descriptor, such as standard input, which cannot "
               "be edited in place"},
        NoFile{"ADescriptorsLink", "\"$SET\" -i /proc/self/fd/3 width=2 3< doc.scene",
               "-i needs a document file: /proc/self/fd/3 names an open descriptor, such as standard input, which "
               "cannot be edited in place"},
        NoFile{"FifoWithoutAWriter", "\"$SET\" -i fifo width=2", "-i needs a regular file: fifo is none"},
        NoFile{"Device", "\"$SET\" -i /dev/null width=2", "-i needs a regular file: /dev/null is none"},
        NoFile{"Folder", "\"$SET\" -i . width=2", "-i needs a regular file: . is none"}),
    [](const auto& info) { return std::string(info.param.name); });

// The document as another writer changes it, between the program's
// reading and its rename.
struct Writer {
    const char* name;
    void (*change)(const std::string& path);
};

// Waits until a change to the file gets a later time than its own: file
// times are taken from a clock that moves in ticks.
void await_a_later_time(const std::string& path)
{
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec)) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void append(const std::string& path)
{
    std::ofstream(path, std::ios::binary | std::ios::app) << "# another writer's line\n";
}

void overwrite_in_place(const std::string& path)
{
    await_a_later_time(path);
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(0);
    file << '%';  // the first byte, the size kept
}

// Another file, of the same bytes and modification time, renamed over it.
void replace(const std::string& path)
{
    const std::string other = path + ".new";
    std::filesystem::copy_file(path, other);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    const std::array<timespec, 2> times = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), times.data(), 0), 0);
    ASSERT_EQ(::chmod(other.c_str(), st.st_mode & 07777), 0);
    std::filesystem::rename(other, path);
}

// Only the change time moves.
void change_mode(const std::string& path)
{
    await_a_later_time(path);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
}

void remove(const std::string& path)
{
    std::filesystem::remove(path);
}

// The command line of ellipsoid-set -i PATH width=2.
set::CommandLine width_in_place(const std::string& path)
{
    std::vector<std::string> args = {"ellipsoid-set", "-i", path, "width=2"};
    std::vector<char*> argv;
    argv.reserve(args.size());
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    return set::parse_command_line(static_cast<int>(argv.size()), argv.data());
}

class ChangedWhileEdited : public ::testing::TestWithParam<Writer> {};

// ellipsoid-set -i doc.scene width=2, run through the library with the
// change made just before its last look at the document: status 2, the
// message, nothing beside the document, and the document as the other
// writer left it.
TEST_P(ChangedWhileEdited, IsLeftAsTheOtherWriterLeftIt)
{
    const Writer& w = GetParam();
    Folder folder(std::string("changed_") + w.name);
    const std::string path = folder.write("doc.scene", generate(2, 3, "ball"));
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    std::string left;
    bool asked = false;
    const set::CommandLine line = width_in_place(path);
    testing::internal::CaptureStderr();
    const int status = set::run_set(line, "ellipsoid-set", [&] {
        asked = true;
        w.change(path);
        left = std::filesystem::exists(path) ? read_file(path) : std::string("(none)");
    });
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(asked);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(err, "ellipsoid-set: " + path + " changed while it was edited; nothing was written\n");
    EXPECT_TRUE((std::filesystem::exists(path) ? read_file(path) : std::string("(none)")) == left);
    const std::vector<std::string> names = folder.names();
    EXPECT_LE(names.size(), 1u) << names.back();
}

INSTANTIATE_TEST_SUITE_P(Writers, ChangedWhileEdited,
                         ::testing::Values(Writer{"Appended", append}, Writer{"OverwrittenInPlace", overwrite_in_place},
                                           Writer{"Replaced", replace}, Writer{"ModeChanged", change_mode},
                                           Writer{"Removed", remove}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no other writer, the same run writes the document.
TEST(ChangedWhileEdited, UnchangedIsWritten)
{
    Folder folder("unchanged");
    const std::string text = generate(2, 3, "ball");
    const std::string path = folder.write("doc.scene", text);
    const set::CommandLine line = width_in_place(path);
    bool asked = false;
    EXPECT_EQ(set::run_set(line, "ellipsoid-set", [&] { asked = true; }), 0);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(read_file(path) == with_value(text, "constant real", "ball width", "expression", "2"));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"doc.scene"});
}

}  // namespace
