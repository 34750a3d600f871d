// The verdict: sound means the body will simulate; a dt longer than the
// longest stable step makes it unstable, said on the first line with the
// limiting body and what fits it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "check/export/summary.hpp"
#include "check/verdict.hpp"
#include "language/source.hpp"
#include "support.hpp"

namespace {

using check_test::exact_text;
using check_test::generate;
using check_test::replace_once;

// Checks the document text and judges it in one go. The same diagnostics object goes through
// check_document and then judge, because the warnings gathered by the first are what the second
// counts; the name given to it is the file name that the advice repeats.
check::Verdict verdict_of(const std::string& document, const std::string& name, bool strict)
{
    check::MemorySource source(document);
    check::Diagnostics diagnostics(name, nullptr);
    const auto result = check::check_document(source, diagnostics);
    return check::judge(*result, diagnostics, strict);
}

// Matches the generated line with its tabs and its default 0.001, so it has to be applied before
// anything else changes dt; merged scenes therefore get their dt in each part first.
std::string with_dt(const std::string& document, const std::string& dt)
{
    return replace_once(document, "dt\t\t\t{ 0.001 }", "dt\t\t\t{ " + dt + " }");
}

// Runs the merge program on two scratch files and returns its standard output as the scene.
std::string merged(const std::string& first, const std::string& second)
{
    const check_test::ScratchFolder folder("verdict_scene");
    const check_test::RunResult r = check_test::run(std::string(ELLIPSOID_MERGE_PATH) + " '" +
                                                    folder.write("a", first) + "' '" + folder.write("b", second) + "'");
    // EXPECT rather than ASSERT, since a function that returns a value cannot hold a fatal
    // assertion; after a failed merge the caller still goes on with whatever was printed.
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

struct Row {
    const char* name;
    std::string document;
    std::string document_name;
    bool strict;
    std::string text;  // the verdict's text, whole
    int status;
    // Empty means the step could not be judged, which is distinct from false: such a row is still
    // sound with status 0.
    std::optional<bool> stable;
};

TEST(Verdict, SaysSoundOnlyOfABodyThatWillSimulate)
{
    const std::string ball = generate(3, 4);
    const std::string fine = generate(20, 40, "fine");
    // The ratio is cut, not rounded: 0.001 / 0.000104876 is about 9.535, which to the nearest
    // would read 9.54. Likewise 0.01 / 0.000696806, about 14.35, reads 14.3 further down.
    const std::string fine_unstable = "dt 0.001 is 9.53 times the longest stable step 0.000104876 of body \"fine\"; ";
    const std::string wide_radius = replace_once(ball, "radius\t\t{ 0.2 }", "radius\t\t{ 0.6 }");
    // The instability is never part of the count that follows it: "1 warning" or "1 other problem"
    // is about something else, and with nothing else the text is plain "unstable:". Strict turns
    // warnings into problems and so status 1, but leaves stable as it was; an unstable body has
    // status 1 either way.
    const Row rows[] = {
        {"sound", ball, "ball.scene", false, "sound", 0, true},
        {"a warning leaves it sound", wide_radius, "ball.scene", false, "sound, 1 warning", 0, true},
        {"--strict makes the warning a problem", wide_radius, "ball.scene", true, "1 problem", 1, true},
        {"unstable as generated", fine, "fine.scene", false,
         "unstable, 1 warning: " + fine_unstable + "ellipsoid-set -i --fit fine.scene fits it", 1, false},
        {"unstable, the warning a problem too", fine, "fine.scene", true,
         "unstable and 1 other problem: " + fine_unstable + "ellipsoid-set -i --fit fine.scene fits it", 1, false},
        {"standard input is fitted through a pipe", fine, "<stdin>", false,
         "unstable, 1 warning: " + fine_unstable + "ellipsoid-set --fit fits it", 1, false},
        {"a name the shell must have quoted", fine, "my fine's.scene", false,
         "unstable, 1 warning: " + fine_unstable + "ellipsoid-set -i --fit 'my fine'\\''s.scene' fits it", 1, false},
        {"a name that looks like an option", fine, "-fine.scene", false,
         "unstable, 1 warning: " + fine_unstable + "ellipsoid-set -i --fit ./-fine.scene fits it", 1, false},
        {"unstable beside another error", replace_once(with_dt(ball, "0.1"), "radius\t\t{ 0.2 }", "radius\t\t{ -1 }"),
         "ball.scene", false,
         "unstable and 1 other problem: dt 0.1 is 17.3 times the longest stable step 0.00578013 of body \"ball\"; "
         "ellipsoid-set -i --fit ball.scene fits it",
         1, false},
        {"no step in doubles", replace_once(ball, "\tmass\t\t{ 10 }", "\tmass\t\t{ 1e-306 }"), "ball.scene", false,
         "unstable: dt 0.001 is longer than the longest stable step, below 2.22507e-308, of body \"ball\": no time "
         "step can follow it; make the springs softer or the masses heavier",
         1, false},
        {"a step not known is not judged", replace_once(ball, "\tmass\t\t{ 10 }\n", ""), "ball.scene", false,
         "sound, 1 warning", 0, std::nullopt},
        // The ball's step is the scene's least: it is named, not the moon.
        {"the limiting body of a scene",
         merged(with_dt(generate(3, 4, "moon"), "0.01"), with_dt(generate(8, 16), "0.01")), "scene.scene", false,
         "unstable, 2 warnings: dt 0.01 is 14.3 times the longest stable step 0.000696806 of body \"ball\"; "
         "ellipsoid-set -i --fit scene.scene fits it",
         1, false},
    };
    for (const Row& row : rows) {
        const check::Verdict v = verdict_of(row.document, row.document_name, row.strict);
        EXPECT_EQ(v.text(), row.text) << row.name;
        EXPECT_EQ(v.status(), row.status) << row.name;
        EXPECT_EQ(v.stable, row.stable) << row.name;
        // The details exist exactly when stable holds false. Comparing with a full optional keeps
        // the unjudged row out; !row.stable would test for an empty optional instead.
        EXPECT_EQ(v.unstable.has_value(), row.stable == std::optional<bool>(false)) << row.name;
    }
}

// How many times too long dt is, rounded down, never reads "1 times": the
// digits go on until the figure is above 1; and dt at the step is stable.
TEST(Verdict, TheRatioStaysAboveOne)
{
    const std::string ball = generate(3, 4);
    const check::Verdict at_default = verdict_of(ball, "ball.scene", false);
    // Fails for an unjudged step as well as for an unstable one, so the step read below is a real
    // limit.
    ASSERT_EQ(at_default.stable, true);
    check::MemorySource source(ball);
    check::Diagnostics diagnostics("ball.scene", nullptr);
    const double step = check::check_document(source, diagnostics)->physics.step.longest_step;

    // The limit itself counts as stable, so the text must read back as the very same double; a
    // last digit rounded up would tip it over.
    EXPECT_EQ(verdict_of(with_dt(ball, exact_text(step)), "ball.scene", false).text(), "sound");
    // An excess of one part in 1e9 is far above double precision, yet six digits of the ratio
    // would show just 1.
    const double just_over = step * (1.0 + 1e-9);
    const check::Verdict over = verdict_of(with_dt(ball, exact_text(just_over)), "ball.scene", false);
    ASSERT_TRUE(over.unstable.has_value());
    const std::string text = over.text();
    // Skips the four characters of " is " to land on the ratio; strtod then stops at the space
    // before "times".
    const std::size_t is = text.find(" is ") + 4;
    const double times = std::strtod(text.c_str() + is, nullptr);
    EXPECT_GT(times, 1.0) << text;
    // The upper bound proves the rounding down: a printed figure above the true quotient would
    // fail here.
    EXPECT_LE(times, just_over / step) << text;
}

// The step that --fit writes makes the fine body sound, as the verdict's
// advice says.
TEST(Verdict, TheAdviceFollowedMakesItSound)
{
    // Has to outlive all three program runs, which work on the same file in turn.
    const check_test::ScratchFolder folder("verdict_fit");
    const std::string path = folder.write("fine.scene", generate(20, 40, "fine"));
    const check_test::RunResult before = check_test::run(std::string(ELLIPSOID_CHECK_PATH) + " '" + path + "'");
    EXPECT_EQ(before.status, 1);
    // The folder's path holds only the characters of plain names: unquoted.
    ASSERT_NE(before.out.find("; ellipsoid-set -i --fit " + path + " fits it\n"), std::string::npos) << before.out;
    // With -i the file is rewritten in place, so the second check below reads the fitted dt from
    // the same path.
    const check_test::RunResult fitted = check_test::run(std::string(ELLIPSOID_SET_PATH) + " -i --fit '" + path + "'");
    ASSERT_EQ(fitted.status, 0) << fitted.err;
    const check_test::RunResult after = check_test::run(std::string(ELLIPSOID_CHECK_PATH) + " '" + path + "'");
    EXPECT_EQ(after.status, 0) << after.err;
    // rfind from position 0 can match only at the start, so this tests the first line and lets
    // more output follow.
    EXPECT_EQ(after.out.rfind(path + ": sound\n", 0), 0u) << after.out;
}

}  // namespace
