// ellipsoid-set as a user runs it: each form of NAME, --fit on bodies of
// every size, --rename for a second copy, where the result goes, and the
// refusals, which leave the document as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "set/support.hpp"

using namespace set_test;
using check_test::check_text;
using check_test::generate;
using check_test::read_file;
using check_test::replace_once;

namespace {

// NOLINTNEXTLINE(misc-unused-using-decls): googletest finds it by argument-dependent lookup.
using set_test::PrintTo;

const std::string merge_program = quote(ELLIPSOID_MERGE_PATH);

std::string scene_of(const Folder& folder, const std::string& first, const std::string& second)
{
    const RunResult merged = check_test::run(merge_program + " " + quote(folder.write("first.scene", first)) + " " +
                                             quote(folder.write("second.scene", second)));
    EXPECT_EQ(merged.status, 0) << merged.err;
    return merged.out;
}

int mode_of(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// The first diagnostic of a check, for a message.
std::string first_of(const check_test::Checked& c)
{
    return c.diagnostics.empty() ? std::string() : c.diagnostics.front();
}

// One value edited, as the generator lays its fields out.
struct Change {
    std::string head, name, key, value;
};

struct Form {
    const char* name;
    bool scene;  // ball and moon, else ball alone
    std::string args;
    std::vector<Change> changes;
};

class EachForm : public ::testing::TestWithParam<Form> {};

// The document comes back with the values' text replaced and every other
// byte as it was.
TEST_P(EachForm, SetsItsValueAndNothingElse)
{
    const Form& f = GetParam();
    Folder folder(std::string("form_") + f.name);
    const std::string ball = generate(2, 3, "ball");
    const std::string text = f.scene ? scene_of(folder, ball, generate(2, 3, "moon")) : ball;
    const std::string path = folder.write("doc.scene", text);
    const RunResult r = set(quote(path) + " " + f.args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string expected = text;
    for (const Change& c : f.changes) {
        expected = with_value(expected, c.head, c.name, c.key, c.value);
    }
    EXPECT_TRUE(r.out == expected) << r.out.substr(0, 2000);
}

const std::string real = "constant real", vector = "constant vector", object = "template object",
                  connection = "template connection";

INSTANTIATE_TEST_SUITE_P(
    Names, EachForm,
    ::testing::Values(
        Form{"QuotedFullName", false, "'\"ball width\"=2.5'", {{real, "ball width", "expression", "2.5"}}},
        Form{"FullName", false, "'ball height=3'", {{real, "ball height", "expression", "3"}}},
        Form{"AfterThePrefix", false, "depth=0.5", {{real, "ball depth", "expression", "0.5"}}},
        Form{"BodyColonRest", false, "ball:width=2", {{real, "ball width", "expression", "2"}}},
        Form{"Vector",
             false,
             "'position=vector { 0, 5, 0 }'",
             {{vector, "ball position", "expression", "vector { 0, 5, 0 }"}}},
        Form{"Expression",
             false,
             "'width=constant real{\"ball height\"} * 2'",
             {{real, "ball width", "expression", "constant real{\"ball height\"} * 2"}}},
        Form{"ObjectTemplate",
             false,
             "object.mass=20 object.radius=0.1",
             {{object, "ball", "mass", "20"}, {object, "ball", "radius", "0.1"}}},
        Form{"ObjectTemplateTruth", false, "object.gsource=true", {{object, "ball", "gsource", "true"}}},
        Form{"ConnectionTemplate",
             false,
             "connection.k=5E3 connection.damp=1",
             {{connection, "ball", "k", "5E3"}, {connection, "ball", "damp", "1"}}},
        Form{"SceneBodyTemplate", true, "moon:object.mass=3", {{object, "moon", "mass", "3"}}},
        Form{"SceneBodyConstant",
             true,
             "moon:width=4 'ball depth=2'",
             {{real, "moon width", "expression", "4"}, {real, "ball depth", "expression", "2"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Settings: replaced where they stand, inserted at the top when the
// document has none.
TEST(Settings, AreSetWhereTheyStandOrInserted)
{
    Folder folder("settings");
    const std::string text = generate(2, 3, "ball");
    RunResult r = set("dt=0.002 air=0", text);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == replace_once(replace_once(text, "dt\t\t\t{ 0.001 }", "dt\t\t\t{ 0.002 }"), "air\t\t\t{ 0.1 }",
                                      "air\t\t\t{ 0 }"));
    const std::string no_air = text.substr(text.find('\n') + 1);
    r = set("air=0.2", no_air);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == "air\t\t\t{ 0.2 }\n" + no_air);
}

// A template field the document does not give goes before the template's
// closing brace, laid out as the others.
TEST(Fields, AMissingTemplateFieldIsInserted)
{
    const std::string text = replace_once(generate(2, 3, "ball"), "\tgsource\t\t{ false }\n", "");
    const RunResult r = set("object.gsource=true", text);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == replace_once(text, "\tname\t\t{ \"ball\" }\n}\n",
                                      "\tname\t\t{ \"ball\" }\n\tgsource\t\t{ true }\n}\n"));
}

// What is inserted ends as the document's lines end: a setting as its
// first line, a field as the line before the template's closing brace.
TEST(Inserted, EndsAsTheDocumentsLinesEnd)
{
    const std::string lf =
        replace_once(replace_once(generate(2, 3, "ball"), "air\t\t\t{ 0.1 }\n", ""), "\tgsource\t\t{ false }\n", "");
    const std::string lf_expected =
        "air\t\t\t{ 0.2 }\n" +
        replace_once(lf, "\tname\t\t{ \"ball\" }\n}\n", "\tname\t\t{ \"ball\" }\n\tgsource\t\t{ true }\n}\n");
    const auto crlf = [](const std::string& text) {
        std::string out;
        for (const char c : text) {
            out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        }
        return out;
    };
    for (const bool cr : {false, true}) {
        const RunResult r = set("air=0.2 object.gsource=true", cr ? crlf(lf) : lf);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out == (cr ? crlf(lf_expected) : lf_expected)) << (cr ? "CR LF" : "LF") << "\n"
                                                                     << r.out.substr(0, 200);
    }
}

// A constant named like a body's that is none ("my width") is not the
// body's: the document is checked again with the values it means.
TEST(Names, AConstantLikeABodysIsNotTheBodys)
{
    const std::string text =
        generate(2, 3, "ball") + "constant real\n{\n\tname\t\t{ \"my width\" }\n\texpression\t{ 1 }\n}\n";
    const RunResult r = set("width=2", text);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == with_value(text, real, "ball width", "expression", "2"));
}

// A document with errors of its own is set all the same: the result has
// no error the document did not have.
TEST(Errors, ThoseTheDocumentHasDoNotStopIt)
{
    const std::string text =
        replace_once(generate(2, 3, "ball"), "\tk\t\t\t{ 1E4 }\n", "\tk\t\t\t{ 1E4 }\n\tspin { 1 }\n");
    ASSERT_GT(check_text(text).problems, 0u);
    const RunResult r = set("width=2", text);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == with_value(text, real, "ball width", "expression", "2"));
}

class Fit : public ::testing::TestWithParam<std::pair<int, int>> {};

// A generated body of any size, fitted, passes the strict check: only its
// radius and dt change.
TEST_P(Fit, GivesABodyThatPassesTheStrictCheck)
{
    const auto [stacks, slices] = GetParam();
    const std::string text = generate(stacks, slices, "ball");
    Folder folder("fit_" + std::to_string(stacks));
    const RunResult r = set("--fit " + quote(folder.write("ball.scene", text)));
    ASSERT_EQ(r.status, 0) << r.err;
    const check_test::Checked c = check_text(r.out);
    EXPECT_EQ(c.problems, 0u) << first_of(c);
    EXPECT_EQ(c.warnings, 0u) << first_of(c);
    // The same lines but two.
    std::size_t changed = 0, a = 0, b = 0;
    while (a < text.size() && b < r.out.size()) {
        const std::size_t ea = text.find('\n', a), eb = r.out.find('\n', b);
        changed += text.compare(a, ea - a, r.out, b, eb - b) != 0 ? 1 : 0;
        a = ea + 1;
        b = eb + 1;
    }
    EXPECT_EQ(changed, 2u);
    EXPECT_EQ(a, text.size());
    EXPECT_EQ(b, r.out.size());
}

INSTANTIATE_TEST_SUITE_P(Sizes, Fit, ::testing::Values(std::pair{3, 4}, std::pair{20, 40}, std::pair{100, 100}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

TEST(Fit, TheFiguresAreTheCheckersRoundedDown)
{
    const RunResult r = set("--fit", generate(20, 40, "ball"));
    ASSERT_EQ(r.status, 0) << r.err;
    // Half the shortest spring (0.0233871) and 0.9 of the longest stable
    // step (0.000104877), to three digits, down.
    EXPECT_NE(r.out.find("\tradius\t\t{ 0.0116 }\n"), std::string::npos);
    EXPECT_NE(r.out.find("dt\t\t\t{ 9.43e-05 }\n"), std::string::npos);
}

// Each template of a scene gets the radius of its own body's shortest
// spring, and dt 0.9 of the scene's least longest stable step; the scene
// fitted is sound, strictly, also with the moon renamed as it is fitted.
// The moon stands apart, as two bodies in one place overlap whatever their
// radii.
TEST(Fit, EachBodyOfASceneItsOwnRadius)
{
    Folder folder("fit_own_radius");
    const std::string scene = scene_of(folder, generate(3, 4, "ball"), generate(20, 40, "moon"));
    const check_test::Checked before = check_text(scene);
    ASSERT_EQ(before.result->physics.bodies.size(), 2u);
    const check::BodyFigures &ball = before.result->physics.bodies[0], &moon = before.result->physics.bodies[1];
    ASSERT_TRUE(ball.shortest && moon.shortest && ball.step.known && moon.step.known);
    const double least = std::min(ball.step.longest_step, moon.step.longest_step);
    ASSERT_EQ(least, before.result->physics.step.longest_step);
    for (const std::string& rename : {std::string(), std::string(" --rename moon:sun")}) {
        const RunResult r = set("--fit 'moon:position=vector { 5, 0, 0 }'" + rename, scene);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::size_t moon_at = r.out.find("-- moon --");  // the banner, which a rename leaves
        ASSERT_NE(moon_at, std::string::npos) << rename;
        // Half of 0.765367 and of 0.0233871, and 0.9 of the least step,
        // each to three digits, down.
        const std::string ball_radius = "\tradius\t\t{ " + language::brief_at_most(*ball.shortest / 2.0, 3) + " }\n";
        const std::string moon_radius = "\tradius\t\t{ " + language::brief_at_most(*moon.shortest / 2.0, 3) + " }\n";
        EXPECT_EQ(ball_radius, "\tradius\t\t{ 0.382 }\n");
        EXPECT_EQ(moon_radius, "\tradius\t\t{ 0.0116 }\n");
        EXPECT_LT(r.out.find(ball_radius), moon_at) << rename;
        EXPECT_GT(r.out.find(moon_radius), moon_at) << rename;
        EXPECT_NE(r.out.find("dt\t\t\t{ " + language::brief_at_most(0.9 * least, 3) + " }\n"), std::string::npos)
            << rename;
        const check_test::Checked c = check_text(r.out);
        EXPECT_EQ(c.problems + c.warnings, 0u) << rename << ": " << first_of(c);
        EXPECT_NE(c.summary.find("doc: sound\n"), std::string::npos) << c.summary;
    }
}

// With other values set, the figures are those of the document as set.
TEST(Fit, EveryBodyOfASceneAndTheValuesSetWithIt)
{
    Folder folder("fit_scene");
    const std::string scene = scene_of(folder, generate(8, 16, "ball"), generate(20, 40, "moon"));
    RunResult r = set("--fit 'moon:position=vector { 5, 0, 0 }'", scene);
    ASSERT_EQ(r.status, 0) << r.err;
    check_test::Checked c = check_text(r.out);
    EXPECT_EQ(c.problems + c.warnings, 0u) << first_of(c);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), std::count(scene.begin(), scene.end(), '\n'));
    EXPECT_EQ(r.out.find("\tradius\t\t{ 0.2 }"), std::string::npos);
    // Twice as wide, the moon's springs are longer: its radius may grow.
    r = set("--fit 'moon:position=vector { 5, 0, 0 }' moon:width=2 ball:width=2 ball:height=2 ball:depth=2 "
            "moon:height=2 moon:depth=2",
            scene);
    ASSERT_EQ(r.status, 0) << r.err;
    c = check_text(r.out);
    EXPECT_EQ(c.problems + c.warnings, 0u) << first_of(c);
    EXPECT_NE(r.out.find("\tradius\t\t{ 0.0233 }\n"), std::string::npos);
}

// A renamed copy merges with the original into a sound scene: every name
// and reference of the body renamed, every other byte as it was.
TEST(Rename, ACopyMergesWithTheOriginal)
{
    Folder folder("rename");
    const std::string ball = generate(3, 4, "ball");
    const std::string path = folder.write("ball.scene", ball);
    const RunResult r = set("--rename moon " + quote(path) + " 'position=vector { 3, 0, 0 }'");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected = with_value(ball, vector, "ball position", "expression", "vector { 3, 0, 0 }");
    for (std::size_t at = expected.find("\"ball"); at != std::string::npos; at = expected.find("\"ball", at)) {
        expected.replace(at + 1, 4, "moon");
    }
    EXPECT_TRUE(r.out == expected);
    // The generator's banner and comments stay as they were.
    EXPECT_NE(r.out.find("### start of ellipsoid named -- ball -- ###"), std::string::npos);

    const std::string scene = scene_of(folder, ball, r.out);
    const check_test::Checked c = check_text(scene);
    EXPECT_EQ(c.problems, 0u) << first_of(c);
    EXPECT_NE(c.summary.find("ellipsoid \"moon\": width 1"), std::string::npos) << c.summary;
    EXPECT_NE(c.summary.find("bounding box: x -1 .. 4"), std::string::npos) << c.summary;
}

// In a scene, BODY:NEW renames one body and leaves the other.
TEST(Rename, OneBodyOfAScene)
{
    Folder folder("rename_scene");
    const std::string scene = scene_of(folder, generate(2, 3, "ball"), generate(3, 4, "moon"));
    const RunResult r = set("--rename=moon:sun", scene);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected = scene;
    for (std::size_t at = expected.find("\"moon"); at != std::string::npos; at = expected.find("\"moon", at)) {
        expected.replace(at + 1, 4, "sun");
    }
    EXPECT_TRUE(r.out == expected);
    EXPECT_EQ(check_text(r.out).problems, 0u);
}

// A body whose prefix begins another's keeps the other's names apart.
TEST(Rename, ABodyWhosePrefixBeginsAnothers)
{
    Folder folder("rename_prefix");
    const std::string scene = scene_of(folder, generate(2, 3, "ball"), generate(2, 3, "ball 2"));
    const RunResult r = set("--rename ball:sun", scene);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("\"ball\""), std::string::npos);
    EXPECT_EQ(r.out.find("\"ball 0_0\""), std::string::npos);
    EXPECT_NE(r.out.find("\"ball 2 0_0\""), std::string::npos);
    EXPECT_NE(r.out.find("\"sun 0_0\""), std::string::npos);
    EXPECT_EQ(check_text(r.out).problems, 0u);
}

// Standard input, a pipe or a file, gives what the file gives; -o writes
// the same to a new file, -i to the document, keeping its mode.
TEST(Output, EveryWayGivesTheSameDocument)
{
    Folder folder("output");
    const std::string text = generate(3, 4, "ball");
    const std::string path = folder.write("ball.scene", text);
    const std::string expected = with_value(text, real, "ball width", "expression", "2");
    EXPECT_TRUE(set(quote(path) + " width=2").out == expected);
    EXPECT_TRUE(set("width=2", text).out == expected);
    // In a group, so that the pipe is the program's standard input.
    EXPECT_TRUE(check_test::run("{ cat " + quote(path) + " | " + quote(ELLIPSOID_SET_PATH) + " - width=2; }").out ==
                expected);

    const std::string out = folder.at("out.scene");
    RunResult r = set("-o " + quote(out) + " " + quote(path) + " width=2");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(read_file(out) == expected);
    EXPECT_TRUE(read_file(path) == text);

    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    r = set("-i " + quote(path) + " width=2");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(read_file(path) == expected);
    EXPECT_EQ(mode_of(path), 0640);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"ball.scene", "out.scene"}));
}

// The result is never written over the document but with -i: not through
// -o, not through a link, not through standard output.
TEST(Output, NeverOverTheDocument)
{
    Folder folder("over");
    const std::string text = generate(2, 3, "ball");
    const std::string path = folder.write("ball.scene", text);
    ASSERT_EQ(::symlink(path.c_str(), folder.at("link.scene").c_str()), 0);
    const std::string program = quote(ELLIPSOID_SET_PATH) + " ";
    for (const std::string& command :
         {program + "-o " + quote(path) + " " + quote(path) + " width=2",
          program + "-o " + quote(folder.at("link.scene")) + " " + quote(path) + " width=2",
          // In a group, so that the redirection to the document is the last.
          "{ " + program + quote(path) + " width=2 >> " + quote(path) + "; }"}) {
        const RunResult r = check_test::run(command);
        EXPECT_EQ(r.status, 2) << command;
        EXPECT_NE(r.err.find("give -i to edit it in place"), std::string::npos) << r.err;
        EXPECT_TRUE(read_file(path) == text) << command;
    }
}

// After --, the operands go by position: a document whose name holds =
// is the document, edited in place or written out.
TEST(Output, ADocumentWhoseNameHoldsEqualsAfterDashDash)
{
    Folder folder("equals");
    const std::string text = generate(2, 3, "ball");
    const std::string path = folder.write("a=b.scene", text);
    const std::string expected = with_value(text, real, "ball width", "expression", "2");
    const std::string in_folder = "cd " + quote(folder.path()) + " && " + quote(ELLIPSOID_SET_PATH);
    RunResult r = check_test::run(in_folder + " -- a=b.scene width=2");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == expected);
    r = check_test::run(in_folder + " -i -- a=b.scene width=2");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(read_file(path) == expected);
}

TEST(Output, AMissingDocumentIsAFailure)
{
    const RunResult r = set(quote(check_test::temp_path("no.scene")) + " width=2");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no.scene: No such file or directory\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// A full disk: -i leaves the document whole and unchanged and nothing
// beside it, -o makes no file, standard output says it failed.
TEST(Output, AFullDiskLeavesTheDocumentWhole)
{
    Folder folder("full");
    const std::string text = generate(20, 40, "ball");  // 2.4 MB, past the limit below
    const std::string path = folder.write("ball.scene", text);
    for (const std::string& where : {"-i " + quote(path), "-o " + quote(folder.at("out.scene")) + " " + quote(path)}) {
        const RunResult r =
            check_test::run("ulimit -f 1000 && " + quote(ELLIPSOID_SET_PATH) + " " + where + " width=2");
        EXPECT_EQ(r.status, 2) << where;
        EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
        EXPECT_TRUE(read_file(path) == text) << where;
        EXPECT_EQ(folder.names(), std::vector<std::string>{"ball.scene"}) << where;
    }
    const RunResult r =
        check_test::run("{ " + quote(ELLIPSOID_SET_PATH) + " " + quote(path) + " width=2 > /dev/full; }");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(": cannot write standard output: No space left on device\n"), std::string::npos) << r.err;
}

// A closed standard stream is held, not taken by the document or a file
// written: a result for standard output is refused before anything is
// read, and standard output is not wanted where the result goes to a file.
struct ClosedStream {
    const char* name;
    std::string command;  // run in a folder holding doc.scene, with $SET
    int status;
    std::string err;  // standard error, whole, after the program's name
    bool edited;      // doc.scene, or out.scene where it is written, holds the result
};

class ClosedStreams : public ::testing::TestWithParam<ClosedStream> {};

TEST_P(ClosedStreams, AreHeldAndSaidToBeClosed)
{
    const ClosedStream& c = GetParam();
    Folder folder(std::string("closed_") + c.name);
    const std::string text = generate(2, 3, "ball");
    const std::string path = folder.write("doc.scene", text);
    const RunResult r = check_test::run("cd " + quote(folder.path()) + " && SET=" + quote(ELLIPSOID_SET_PATH) +
                                        " && { " + c.command + "; }");
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.err.empty() ? std::string() : ELLIPSOID_SET_PATH + (": " + c.err) + "\n");
    EXPECT_EQ(r.out, "");
    const std::string expected = with_value(text, real, "ball width", "expression", "2");
    const bool to_file = c.command.find("-o out.scene") != std::string::npos;
    EXPECT_TRUE(read_file(path) == (c.edited && !to_file ? expected : text));
    if (to_file) {
        EXPECT_TRUE(read_file(folder.at("out.scene")) == expected);
    }
    std::vector<std::string> names = {"doc.scene"};
    if (to_file) {
        names.emplace_back("out.scene");
    }
    EXPECT_EQ(folder.names(), names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosedStreams,
    ::testing::Values(ClosedStream{"OutputForTheResultFromStandardInput", "\"$SET\" - width=2 < doc.scene >&-", 2,
                                   "cannot write standard output: Bad file descriptor", false},
                      ClosedStream{"OutputForTheResultOfANamedDocument", "\"$SET\" doc.scene width=2 >&-", 2,
                                   "cannot write standard output: Bad file descriptor", false},
                      ClosedStream{"InputForTheDocument", "\"$SET\" width=2 <&-", 2,
                                   "cannot read <stdin>: Bad file descriptor", false},
                      ClosedStream{"OutputInPlace", "\"$SET\" -i doc.scene width=2 >&-", 0, "", true},
                      ClosedStream{
                          "AllThreeToAFile", "\"$SET\" -o out.scene doc.scene width=2 <&- >&- 2>&-", 0, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refusal {
    const char* name;
    bool scene;
    std::string args;
    int status;
    std::vector<std::string> messages;                  // lines standard error holds, whole or in part
    std::string (*edit)(const std::string&) = nullptr;  // of the ball's document
};

std::string without_mass(const std::string& text)
{
    return replace_once(text, "\tmass\t\t{ 10 }\n", "");
}

class Refuses : public ::testing::TestWithParam<Refusal> {};

// Each refusal says why and leaves the document as it was, with nothing
// beside it, whether the result was to go to -i, -o or standard output.
TEST_P(Refuses, AndLeavesTheDocumentAsItWas)
{
    const Refusal& f = GetParam();
    Folder folder(std::string("refuse_") + f.name);
    std::string ball = generate(2, 3, "ball");
    if (f.edit != nullptr) {
        ball = f.edit(ball);
    }
    const std::string text = f.scene ? scene_of(folder, ball, generate(2, 3, "moon")) : ball;
    std::filesystem::remove(folder.at("first.scene"));
    std::filesystem::remove(folder.at("second.scene"));
    const std::string path = folder.write("doc.scene", text);
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    const std::vector<std::string> before = folder.names();
    for (const std::string where : {"-i doc.scene", "-o out doc.scene", "doc.scene"}) {
        const RunResult r = check_test::run("cd " + quote(folder.at("")) + " && " + quote(ELLIPSOID_SET_PATH) + " " +
                                            where + " " + f.args);
        EXPECT_EQ(r.status, f.status) << where << "\n" << r.err;
        EXPECT_EQ(r.out, "") << where;
        for (const std::string& m : f.messages) {
            EXPECT_NE(r.err.find(m), std::string::npos) << where << ": " << m << "\n" << r.err;
        }
        EXPECT_TRUE(read_file(path) == text) << where;
        EXPECT_EQ(mode_of(path), 0604) << where;
        EXPECT_EQ(folder.names(), before) << where;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refuses,
    ::testing::Values(
        Refusal{"UnknownName", false, "widht=2", 1, {": doc.scene has no value named widht; the nearest is width\n"}},
        Refusal{"ValueThatDoesNotParse",
                false,
                "'width=vector { 1, 2'",
                1,
                {": width=vector { 1, 2: the value does not parse: "}},
        Refusal{"ValueOfTheWrongType",
                false,
                "'width=vector { 1, 2, 3 }'",
                1,
                {": width=vector { 1, 2, 3 }: constant real \"ball width\" takes a real, not a vector\n"}},
        Refusal{"NewError",
                false,
                "width=-1",
                1,
                {"doc.scene:30: error: the width \"ball width\" is -1: the body is turned inside out",
                 ": doc.scene not written: the result would have 1 error that the document does not have\n"}},
        Refusal{"NewReference",
                false,
                "'width=constant real{\"ball girth\"}'",
                1,
                {"doc.scene:30: error: no constant real named \"ball girth\"", ": doc.scene not written: "}},
        Refusal{"ShortNameInAScene",
                true,
                "width=2",
                1,
                {": width: 2 bodies have a width: give ball:width or moon:width\n"}},
        Refusal{"OneValueTwice", false, "width=2 '\"ball width\"=3'", 1, {" set one value\n"}},
        Refusal{"FitAndDt", false, "--fit dt=0.1", 1, {" set one value\n"}},
        Refusal{"Unfittable",
                false,
                "--fit",
                1,
                {": --fit: doc.scene cannot be fitted: the longest stable step is not known\n"},
                without_mass},
        Refusal{"RenameToAnotherBody",
                true,
                "--rename ball:moon",
                1,
                {"doc.scene:596: error: template object \"moon\" is a body of the document already: renaming \"ball\" "
                 "to \"moon\" would give two bodies one prefix; choose another name\n"}},
        Refusal{"RenameWithAQuote", false, "--rename 'mo\"on'", 1, {"would not read back\n"}},
        Refusal{"RenameInASceneWithoutTheBody",
                true,
                "--rename sun",
                1,
                {": --rename: doc.scene has 2 bodies; give one of --rename \"ball:sun\", --rename \"moon:sun\"\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
