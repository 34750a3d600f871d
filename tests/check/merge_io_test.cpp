// ellipsoid-merge's inputs and output: any readable input read once and in
// order, the scene written whole or not at all, refusals decided before
// the first byte, inputs that change while merged caught.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support.hpp"

using namespace check_test;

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

const std::string merge_program = ELLIPSOID_MERGE_PATH;

std::string quote(const std::string& text)
{
    return "'" + text + "'";
}

// A folder of its own for each case, with two generated documents.
class Folder : public ScratchFolder {
public:
    explicit Folder(const std::string& name) : ScratchFolder(name)
    {
        static const std::string ball = generate(6, 8, "ball"), moon = generate(5, 7, "moon");
        write("a.scene", ball);
        write("b.scene", moon);
    }
    // The scene of a.scene and b.scene, both read as files.
    std::string scene() const
    {
        const RunResult r = run(merge_program + " " + quote(at("a.scene")) + " " + quote(at("b.scene")));
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
};

struct Spelling {
    const char* name;
    // The shell command that merges a.scene with b.scene given as asked.
    std::function<std::string(const Folder&)> command;
};

class MergeInput : public ::testing::TestWithParam<Spelling> {};

// However the second document comes, the scene is byte for byte the one
// of two files: a pipe or a FIFO is read once, in order, without a seek.
TEST_P(MergeInput, GivesTheSceneOfTwoFiles)
{
    const Folder folder(std::string("merge_input_") + GetParam().name);
    const std::string expected = folder.scene();
    // In a group, so that run()'s own redirections come after the command's.
    const RunResult r = run("{ " + GetParam().command(folder) + "; }");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == expected) << r.out.size() << " bytes, not " << expected.size();
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, MergeInput,
    ::testing::Values(Spelling{"DashFromAPipe",
                               [](const Folder& f) {
                                   return "cat " + quote(f.at("b.scene")) + " | " + merge_program + " " +
                                          quote(f.at("a.scene")) + " -";
                               }},
                      Spelling{"DevStdinFromAPipe",
                               [](const Folder& f) {
                                   return "cat " + quote(f.at("b.scene")) + " | " + merge_program + " " +
                                          quote(f.at("a.scene")) + " /dev/stdin";
                               }},
                      Spelling{"DevFdFromAPipe",
                               [](const Folder& f) {
                                   return "cat " + quote(f.at("b.scene")) + " | " + merge_program + " " +
                                          quote(f.at("a.scene")) + " /dev/fd/0";
                               }},
                      Spelling{"Fifo",
                               [](const Folder& f) {
                                   return "mkfifo " + quote(f.at("fifo")) + " && { cat " + quote(f.at("b.scene")) +
                                          " > " + quote(f.at("fifo")) + " & } && " + merge_program + " " +
                                          quote(f.at("a.scene")) + " " + quote(f.at("fifo"));
                               }},
                      Spelling{"FirstFromAPipe",
                               [](const Folder& f) {
                                   return "cat " + quote(f.at("a.scene")) + " | " + merge_program + " /dev/stdin " +
                                          quote(f.at("b.scene"));
                               }},
                      Spelling{"DevStdinFromAFile",
                               [](const Folder& f) {
                                   return merge_program + " " + quote(f.at("a.scene")) + " /dev/stdin < " +
                                          quote(f.at("b.scene"));
                               }},
                      Spelling{"DashFromAFileReadPartly",
                               // Standard input already moved on past a line: the document starts there.
                               [](const Folder& f) {
                                   return "{ printf '# read before\\n'; cat " + quote(f.at("b.scene")) + "; } > " +
                                          quote(f.at("later.scene")) + " && { read -r skipped; " + merge_program + " " +
                                          quote(f.at("a.scene")) + " -; } < " + quote(f.at("later.scene"));
                               }},
                      Spelling{"AfterTheEndOfOptions",
                               [](const Folder& f) {
                                   return "cd " + quote(f.path()) + " && cp b.scene ./-b && " + merge_program +
                                          " -- a.scene -b";
                               }},
                      Spelling{"OutputToAPipe",
                               [](const Folder& f) {
                                   return merge_program + " -o /dev/stdout " + quote(f.at("a.scene")) + " " +
                                          quote(f.at("b.scene")) + " | cat";
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

// A second name of one pipe would find it empty: refused before reading.
TEST(MergeInput, OnePipeNamedTwiceIsRefused)
{
    const Folder folder("merge_pipe_twice");
    const RunResult r = run("{ cat " + quote(folder.at("b.scene")) + " | " + merge_program + " " +
                            quote(folder.at("a.scene")) + " - /dev/stdin; }");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, merge_program +
                         ": <stdin> and /dev/stdin are the same pipe, which can be read only once: name it once\n");
}

struct Bodiless {
    const char* name;
    const char* text;
};

class MergeWithoutABody : public ::testing::TestWithParam<Bodiless> {};

// A document that defines no mass holds no body: refused, nothing written.
TEST_P(MergeWithoutABody, IsRefused)
{
    const Folder folder(std::string("merge_bodiless_") + GetParam().name);
    std::ofstream(folder.at("none.scene"), std::ios::binary) << GetParam().text;
    for (const std::string order : {" a.scene none.scene", " none.scene a.scene", " none.scene"}) {
        std::string command = "cd " + quote(folder.path()) + " && " + merge_program;
        command += order;
        const RunResult r = run(command);
        EXPECT_EQ(r.status, 1) << order;
        EXPECT_EQ(r.out, "") << order;
        EXPECT_EQ(r.err, "none.scene:1: error: the document holds no body: it defines no mass (no object block); "
                         "give the merge documents that each hold a body, as ellipsoid-gen writes them\n")
            << order;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, MergeWithoutABody,
    ::testing::Values(Bodiless{"Empty", ""}, Bodiless{"SettingsOnly", "air { 0.1 }\ndt { 0.001 }\n"},
                      Bodiless{"ConstantsOnly", "constant real\n{\n\tname { \"w\" }\n\texpression { 1 }\n}\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MergeWithoutABody, DevNullIsRefused)
{
    const RunResult r = run(merge_program + " /dev/null");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("/dev/null:1: error: the document holds no body", 0), 0u) << r.err;
}

// With standard output closed, the message names standard output.
TEST(MergeOutput, AClosedStandardOutputIsNamed)
{
    const Folder folder("merge_closed_stdout");
    const RunResult r = run("{ " + merge_program + " " + quote(folder.at("a.scene")) + " >&-; }");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, merge_program + ": cannot write standard output: Bad file descriptor\n");
    // With -o, standard output is not needed.
    const RunResult to_file = run("{ " + merge_program + " -o " + quote(folder.at("out.scene")) + " " +
                                  quote(folder.at("a.scene")) + " " + quote(folder.at("b.scene")) + " >&-; }");
    EXPECT_EQ(to_file.status, 0) << to_file.err;
    EXPECT_TRUE(read_file(folder.at("out.scene")) == folder.scene());
    // A closed standard input named as a document is named too.
    const RunResult no_input = run("{ " + merge_program + " " + quote(folder.at("a.scene")) + " - <&-; }");
    EXPECT_EQ(no_input.status, 2);
    EXPECT_EQ(no_input.err, merge_program + ": cannot read <stdin>: Bad file descriptor\n");
}

TEST(MergeOutput, OutputFileGetsTheWholeScene)
{
    const Folder folder("merge_output_file");
    const std::string expected = folder.scene();
    for (const std::string option : {"-o ", "--output ", "--output="}) {
        const std::string out = folder.at("out.scene");
        std::filesystem::remove(out);
        std::string command = merge_program + " ";
        command += option;
        command += quote(out) + " " + quote(folder.at("a.scene")) + " " + quote(folder.at("b.scene"));
        const RunResult r = run(command);
        EXPECT_EQ(r.status, 0) << option << r.err;
        EXPECT_EQ(r.out, "") << option;
        EXPECT_TRUE(read_file(out) == expected) << option;
    }
    // Through a symbolic link, which stays.
    std::filesystem::create_symlink("linked.scene", folder.at("link.scene"));
    const RunResult linked = run(merge_program + " -o " + quote(folder.at("link.scene")) + " " +
                                 quote(folder.at("a.scene")) + " " + quote(folder.at("b.scene")));
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_TRUE(std::filesystem::is_symlink(folder.at("link.scene")));
    EXPECT_TRUE(read_file(folder.at("linked.scene")) == expected);
    // Over a hard-linked file: a new file, and standard error says so.
    std::filesystem::create_hard_link(folder.at("out.scene"), folder.at("other.scene"));
    std::ofstream(folder.at("out.scene"), std::ios::binary | std::ios::trunc) << "old\n";
    const RunResult split = run(merge_program + " -o " + quote(folder.at("out.scene")) + " " +
                                quote(folder.at("a.scene")) + " " + quote(folder.at("b.scene")));
    EXPECT_EQ(split.status, 0) << split.err;
    EXPECT_EQ(split.err, merge_program + ": warning: " + folder.at("out.scene") +
                             " is a new file: the file it replaced keeps its 1 other hard link with the earlier "
                             "content; copy " +
                             folder.at("out.scene") + " over it to change it too\n");
    EXPECT_EQ(read_file(folder.at("other.scene")), "old\n");
}

struct Refused {
    const char* name;
    std::function<std::string(const Folder&)> args;        // after the program, in the folder
    std::function<std::string(const Folder&)> first_line;  // how standard error starts
    int status;
    bool usage;  // a usage error: the message and a pointer to --help, its second and last line
};

class MergeRefusal : public ::testing::TestWithParam<Refused> {};

// A refused command line or output writes nothing and touches no file.
TEST_P(MergeRefusal, WritesNothing)
{
    const Refused& c = GetParam();
    const Folder folder(std::string("merge_refused_") + c.name);
    std::filesystem::create_symlink("a.scene", folder.at("link-a.scene"));
    std::filesystem::create_hard_link(folder.at("a.scene"), folder.at("hard-a.scene"));
    const std::vector<std::string> before = folder.names();
    const std::string a = read_file(folder.at("a.scene"));
    const RunResult r = run("cd " + quote(folder.path()) + " && { " + merge_program + c.args(folder) + "; }");
    EXPECT_EQ(r.status, c.status);
    const std::string expected = c.first_line(folder);
    EXPECT_EQ(r.err.substr(0, expected.size()), expected);
    EXPECT_EQ(r.err.find("usage: "), std::string::npos) << "a refusal is no place for the whole usage\n" << r.err;
    if (c.usage) {
        EXPECT_EQ(r.err, expected + "Try '" + merge_program + " --help'.\n");
    }
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(folder.names(), before);
    EXPECT_TRUE(read_file(folder.at("a.scene")) == a);
}

// A message of the program's own, the whole line, with the program's name.
auto said(const char* text)
{
    return [text](const Folder&) { return merge_program + ": " + text + "\n"; };
}

auto fixed(const char* text)
{
    return [text](const Folder&) { return std::string(text); };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeRefusal,
    ::testing::Values(
        Refused{"OutputIsAnInput", fixed(" -o a.scene a.scene b.scene"),
                said("-o a.scene is a.scene, a document to merge: write the scene to another file"), 2, false},
        Refused{"OutputIsALinkToAnInput", fixed(" --output=link-a.scene b.scene a.scene"),
                said("-o link-a.scene is a.scene, a document to merge: write the scene to another file"), 2, false},
        Refused{"OutputIsAHardLinkToAnInput", fixed(" -o hard-a.scene a.scene b.scene"),
                said("-o hard-a.scene is a.scene, a document to merge: write the scene to another file"), 2, false},
        Refused{"StandardOutputIsAnInput", fixed(" a.scene b.scene >> b.scene"),
                said("standard output is b.scene, a document to merge: write the scene to another file"), 2, false},
        Refused{"OutputIsDash", fixed(" -o - a.scene"),
                said("-o - names no file: without -o the scene goes to standard output; name the file to write (./- "
                     "for a file named -)"),
                2, false},
        Refused{"OutputIsEmpty", fixed(" --output= a.scene"), said("-o has an empty file name: name the file to write"),
                2, false},
        Refused{"OutputGivenTwice", fixed(" -o x.scene --output y.scene a.scene"),
                said("--output is given twice (x.scene, then y.scene): give it once"), 2, true},
        Refused{"OutputWithoutAFile", fixed(" a.scene -o"), said("-o needs a file name"), 2, true},
        Refused{"UnknownOption", fixed(" --frobnicate a.scene"), said("unknown option --frobnicate"), 2, true},
        Refused{
            "HelpWithAValue", fixed(" --help=yes"), said("--help takes no value: give it as --help alone"), 2, true},
        Refused{"NamesDefinedTwice", fixed(" -o out.scene a.scene a.scene"),
                [](const Folder& f) {
                    const std::string line = std::to_string(line_of(read_file(f.at("a.scene")), "\"ball x axis\""));
                    return "a.scene:" + line +
                           ": error: constant vector \"ball x axis\" is already defined at a.scene:" + line + ", and";
                },
                1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The last line: the output that could not be written is left as it was,
// and nothing is left beside it.
TEST(MergeOutput, AFileThatCannotBeWrittenWholeIsLeftAsItWas)
{
    const Folder folder("merge_output_limit");
    std::ofstream(folder.at("out.scene"), std::ios::binary) << "old\n";
    const std::vector<std::string> before = folder.names();
    const RunResult r = run("trap '' XFSZ; ulimit -f 8; " + merge_program + " -o " + quote(folder.at("out.scene")) +
                            " " + quote(folder.at("a.scene")) + " " + quote(folder.at("b.scene")));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, merge_program + ": cannot write " + folder.at("out.scene") + ": File too large\n");
    EXPECT_EQ(read_file(folder.at("out.scene")), "old\n");
    EXPECT_EQ(folder.names(), before);
}

// Sets a file's modification time in the past, so that an edit's is sure
// to differ whatever the clock's grain.
void age(const std::string& path)
{
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Overwrites one byte of a comment in place: the size stays, the
// modification time moves.
void edit_in_place(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "#", 1, 0), 1);
    close(fd);
}

struct Child {
    pid_t pid = 0;
    int out = -1;  // the read end of its standard output
    int err = -1;  // a file of its standard error
};

Child spawn_merge(const std::vector<std::string>& arguments, const std::string& err_path)
{
    Child child;
    int out_pipe[2];
    EXPECT_EQ(pipe2(out_pipe, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv{const_cast<char*>(merge_program.c_str())};
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out_pipe[1]);
    child.out = out_pipe[0];
    return child;
}

std::string read_to_end(int fd)
{
    std::string text;
    char block[65536];
    for (ssize_t n; (n = read(fd, block, sizeof block)) != 0;) {
        if (n > 0) {
            text.append(block, static_cast<std::size_t>(n));
        } else if (errno != EINTR) {
            break;
        }
    }
    return text;
}

int wait_for(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file edited after the merge opened it and before the scene starts is
// refused with nothing written: the merge opens its documents in order,
// so while it waits for the FIFO's writer, the file before it is open.
TEST(MergeChanged, BeforeTheSceneStartsNothingIsWritten)
{
    const Folder folder("merge_changed_before");
    age(folder.at("a.scene"));
    ASSERT_EQ(mkfifo(folder.at("fifo").c_str(), 0600), 0);
    Child child = spawn_merge({folder.at("a.scene"), folder.at("fifo")}, folder.at("err"));
    // Open once the merge has opened a.scene and reads the FIFO.
    const int fifo = open(folder.at("fifo").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fifo, 0);
    edit_in_place(folder.at("a.scene"));
    const std::string moon = read_file(folder.at("b.scene"));
    EXPECT_EQ(write(fifo, moon.data(), moon.size()), static_cast<ssize_t>(moon.size()));
    close(fifo);
    const std::string out = read_to_end(child.out);
    close(child.out);
    EXPECT_EQ(wait_for(child.pid), 2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(read_file(folder.at("err")),
              merge_program + ": cannot read " + folder.at("a.scene") +
                  ": it changed while it was merged (its size or modification time is not what it was when it was "
                  "opened); merge it again once it is written\n");
}

// A file edited while the scene is copied, the size kept, is caught at the
// end: the merge cannot finish while its full pipe is not read, and the
// edit is made then.
TEST(MergeChanged, WhileTheSceneIsCopiedTheOutputIsSaidToBeNoWholeScene)
{
    const Folder folder("merge_changed_during");
    // Several pipes' worth of scene.
    std::ofstream(folder.at("a.scene"), std::ios::binary | std::ios::trunc) << generate(30, 30, "ball");
    age(folder.at("a.scene"));
    Child child = spawn_merge({folder.at("a.scene"), folder.at("b.scene")}, folder.at("err"));
    char first[1];
    ASSERT_EQ(read(child.out, first, 1), 1);  // the scene has started
    edit_in_place(folder.at("a.scene"));
    const std::string out = std::string(first, 1) + read_to_end(child.out);
    close(child.out);
    EXPECT_EQ(wait_for(child.pid), 2);
    EXPECT_GT(out.size(), 1u);
    EXPECT_EQ(read_file(folder.at("err")),
              merge_program + ": cannot read " + folder.at("a.scene") +
                  ": it changed while it was merged (its size or modification time is not what it was when it was "
                  "opened); merge it again once it is written; what was written to standard output is no whole "
                  "scene\n");
}

// What a scene written by name may replace: the merge's -o and
// ellipsoid-set's -o write scene documents, so a scene document there is
// replaced only when it is of the same bodies (an earlier output of the
// same command); any other is someone's document.
struct SceneTarget {
    const char* name;
    const char* before;   // the file there: a document of the folder, or text
    const char* args;     // after the program, in the folder: the target is out.scene
    bool set;             // ellipsoid-set, not the merge
    const char* refusal;  // the message's end, or null where out.scene is replaced
};

class SceneOutput : public ::testing::TestWithParam<SceneTarget> {};

TEST_P(SceneOutput, ReplacesOnlyAnEarlierOutput)
{
    const SceneTarget& c = GetParam();
    const Folder folder(std::string("scene_output_") + c.name);
    folder.write("sun.scene", generate(2, 3, "sun"));
    // An earlier merge, of another ball.
    folder.write("merged.scene", run(merge_program + " " + quote(folder.at("b.scene")) + " -",
                                     set_real(generate(6, 8, "ball"), "width", "3"))
                                     .out);
    const std::string before =
        std::filesystem::exists(folder.at(c.before)) ? read_file(folder.at(c.before)) : std::string(c.before);
    folder.write("out.scene", before);
    const std::string program = quote(c.set ? ELLIPSOID_SET_PATH : ELLIPSOID_MERGE_PATH);
    const std::string in_folder = "cd " + quote(folder.path()) + " && " + program + " ";
    const RunResult r = run(in_folder + "-o out.scene " + c.args);
    if (c.refusal != nullptr) {
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err, program.substr(1, program.size() - 2) +
                             ": -o out.scene: out.scene holds a scene document of " + c.refusal +
                             "; give the scene its own file name, or remove out.scene first\n");
        EXPECT_TRUE(read_file(folder.at("out.scene")) == before);
    } else {
        EXPECT_EQ(r.status, 0) << r.err;
        const RunResult written = run(in_folder + c.args);
        ASSERT_EQ(written.status, 0) << written.err;
        EXPECT_TRUE(read_file(folder.at("out.scene")) == written.out);
    }
    for (const std::string& name : folder.names()) {
        EXPECT_EQ(name.find(".part"), std::string::npos) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneOutput,
    ::testing::Values(SceneTarget{"MergeOverAnotherDocument", "sun.scene", "a.scene b.scene", false,
                                  "other bodies (\"sun\") than this merge writes (\"ball\", \"moon\")"},
                      SceneTarget{"MergeOverADocumentOfOneOfItsBodies", "a.scene", "a.scene b.scene", false,
                                  "other bodies (\"ball\") than this merge writes (\"ball\", \"moon\")"},
                      SceneTarget{"MergeOverAnEarlierMerge", "merged.scene", "a.scene b.scene", false, nullptr},
                      SceneTarget{"MergeOverText", "notes\n", "a.scene b.scene", false, nullptr},
                      SceneTarget{"MergeOverAnEmptyFile", "", "a.scene b.scene", false, nullptr},
                      SceneTarget{"SetOverAnotherDocument", "sun.scene", "a.scene width=2", true,
                                  "other bodies (\"sun\") than this edit writes (\"ball\")"},
                      SceneTarget{"SetOverAnEarlierEdit", "a.scene", "a.scene width=2", true, nullptr},
                      SceneTarget{"SetOverTheBodyBeforeItsRename", "a.scene", "--rename sun a.scene", true,
                                  "other bodies (\"ball\") than this edit writes (\"sun\")"},
                      SceneTarget{"SetOverText", "notes\n", "a.scene width=2", true, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
