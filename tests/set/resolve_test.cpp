// What a NAME means in a document: each form, the order they are tried in,
// the refusals of names that mean nothing or too much, the nearest name.
#include "set/resolve.hpp"

#include <gtest/gtest.h>

#include "language/source.hpp"
#include "set/support.hpp"

namespace {

// NOLINTNEXTLINE(misc-unused-using-decls): googletest finds it by argument-dependent lookup.
using set_test::PrintTo;

// Gives the layout of a text held in memory. Slots in a layout are byte offsets into that text, so
// a test that wants to see what a slot covers keeps the text and cuts it there itself.
set::Layout scan(const std::string& text)
{
    language::MemorySource source(text);
    int error = 0;
    return set::scan_document(source, {}, nullptr, error);
}

// Runs the two steps a NAME goes through: read_assignment splits the argument, then set::resolve
// looks the name up in the layout. "doc" stands for the document in messages, which is why the
// refusals expected below begin with "doc has no".
set::Resolution resolve(const std::string& assignment, const set::Layout& layout)
{
    set::Assignment a;
    // EXPECT and not ASSERT, as googletest's ASSERT macros return without a value and so do not
    // compile in a function that returns one.
    EXPECT_EQ(set::read_assignment(assignment, a), "") << assignment;
    return set::resolve(a, layout, "doc");
}

std::string merged_scene()
{
    // The cut is at the first blank line and keeps it, so the ball's text and the moon's stay
    // apart. Were the moon's settings left in, dt would stand twice and "dt=0.002" would mean two
    // places instead of one.
    const std::string moon = check_test::generate(2, 3, "moon");
    // The moon's settings aside, as the merge leaves them.
    return check_test::generate(2, 3, "ball") + moon.substr(moon.find("\n\n"));
}

// One row of the table: an assignment and the single place it must resolve to. The name becomes
// part of the test's name, so googletest needs it unique and made of letters, digits and
// underscores.
struct Meaning {
    const char* name;
    bool scene;  // in a scene of ball and moon, else ball alone
    std::string assignment;
    std::string what;  // the place it means, as messages name it
    std::string slot;  // the text of its value, or empty for an insertion
};

class NameMeans : public ::testing::TestWithParam<Meaning> {};

TEST_P(NameMeans, ThePlaceOfItsValue)
{
    const Meaning& m = GetParam();
    const std::string text = m.scene ? merged_scene() : check_test::generate(2, 3, "ball");
    const set::Layout layout = scan(text);
    const set::Resolution r = resolve(m.assignment, layout);
    // These two stop the test when they fail, since the lines after them index places[0].
    ASSERT_EQ(r.refusal, "");
    ASSERT_EQ(r.places.size(), 1u);
    EXPECT_EQ(r.places[0].what, m.what);
    if (m.slot.empty()) {
        EXPECT_NE(r.places[0].how, set::Place::How::replace);
    } else {
        // A slot runs from begin up to but not including end, and takes in the spaces inside the
        // braces: for "{ 0.001 }" it is " 0.001 ", five characters and a space on either side.
        EXPECT_EQ(text.substr(r.places[0].slot.begin, r.places[0].slot.end - r.places[0].slot.begin), m.slot);
    }
}

// The values have the type of what they set, a vector for an axis or a truth value for gsource,
// because resolving also refuses a wrong type. The new value's text is not compared here, just the
// place found for it.
INSTANTIATE_TEST_SUITE_P(
    Forms, NameMeans,
    ::testing::Values(
        Meaning{"QuotedFullName", false, "\"ball width\"=2", "constant real \"ball width\"", " 1 "},
        Meaning{"FullName", false, "ball x axis=vector { 1, 1, 0 }", "constant vector \"ball x axis\"",
                " vector { 1, 0, 0 } "},
        Meaning{"AfterThePrefix", false, "width=2", "constant real \"ball width\"", " 1 "},
        Meaning{"AfterThePrefixWithSpaces", false, "angular velocity=vector { 0, 1, 0 }",
                "constant vector \"ball angular velocity\"", " vector { 0, 0, 0 } "},
        Meaning{"BodyColonRest", false, "ball:height=2", "constant real \"ball height\"", " 1 "},
        Meaning{"Setting", false, "dt=0.002", "the dt setting", " 0.001 "},
        Meaning{"OtherSetting", false, "air=0.2", "the air setting", " 0.1 "},
        Meaning{"ObjectTemplateField", false, "object.radius=0.1", "the radius of template object \"ball\"", " 0.2 "},
        Meaning{
            "ObjectTemplateTruth", false, "object.gsource=true", "the gsource of template object \"ball\"", " false "},
        Meaning{"ConnectionTemplateField", false, "connection.k=5E3", "the k of template connection \"ball\"", " 1E4 "},
        Meaning{"ConnectionDampIsNotObjects", false, "connection.damp=1", "the damp of template connection \"ball\"",
                " 5E2 "},
        Meaning{"SceneBodyField", true, "moon:object.mass=3", "the mass of template object \"moon\"", " 10 "},
        Meaning{"SceneBodyConstant", true, "moon:width=3", "constant real \"moon width\"", " 1 "},
        Meaning{"SceneFullName", true, "moon depth=3", "constant real \"moon depth\"", " 1 "}),
    [](const auto& info) { return std::string(info.param.name); });

// Plain tests may share the fixture's name: googletest registers the table above as
// Forms/NameMeans, a suite apart from this one.
TEST(NameMeans, ASettingTheDocumentLacksIsInserted)
{
    std::string text = check_test::generate(2, 3, "ball");
    // The generator writes air on the first line, so dropping the text up to the first newline
    // takes away that setting and leaves dt.
    text = text.substr(text.find('\n') + 1);  // without air
    const set::Resolution r = resolve("air=0.2", scan(text));
    ASSERT_EQ(r.places.size(), 1u);
    EXPECT_EQ(r.places[0].how, set::Place::How::insert_setting);
}

// A repeated setting is not ambiguous, unlike a short name that two bodies share: one assignment
// yields a place for both the generated dt and the one appended here.
TEST(NameMeans, ASettingGivenTwiceIsSetTwice)
{
    const std::string text = check_test::generate(2, 3, "ball") + "dt { 0.001 }\n";
    EXPECT_EQ(resolve("dt=0.002", scan(text)).places.size(), 2u);
}

// A setting comes before a constant of the same name, which its quoted name gives.
TEST(NameMeans, TheQuotedNameIsTheConstants)
{
    const std::string text =
        check_test::generate(2, 3, "ball") + "constant real\n{\n\tname\t\t{ \"dt\" }\n\texpression\t{ 5 }\n}\n";
    const set::Layout layout = scan(text);
    // With at(), a name that resolved to nothing throws and fails the test, where plain indexing
    // would read past an empty vector.
    EXPECT_EQ(resolve("dt=1", layout).places.at(0).what, "the dt setting");
    EXPECT_EQ(resolve("\"dt\"=1", layout).places.at(0).what, "constant real \"dt\"");
}

struct Refusal {
    const char* name;
    bool scene;
    std::string assignment;
    std::string refusal;
};

class NameRefused : public ::testing::TestWithParam<Refusal> {};

// The message is compared whole, and no places may come with it, so a refused name leaves nothing
// to edit.
TEST_P(NameRefused, WithItsReason)
{
    const Refusal& f = GetParam();
    const set::Resolution r =
        resolve(f.assignment, scan(f.scene ? merged_scene() : check_test::generate(2, 3, "ball")));
    EXPECT_EQ(r.refusal, f.refusal);
    EXPECT_TRUE(r.places.empty());
}

// A suggestion has to be a name that would work if typed: a quoted name is answered with a quoted
// full name, and in a scene a bare "widht" is answered with ball:width, since width alone would be
// refused for two bodies. Where a name is ambiguous, the choices follow the order of the bodies in
// the document.
INSTANTIATE_TEST_SUITE_P(
    Names, NameRefused,
    ::testing::Values(
        Refusal{"Misspelt", false, "widht=2", "doc has no value named widht; the nearest is width"},
        Refusal{"MisspeltTemplateField", false, "object.radus=2",
                "doc has no value named object.radus; the nearest is object.radius"},
        Refusal{"MisspeltFullName", false, "\"ball withd\"=2",
                "doc has no constant named \"ball withd\"; the nearest is \"ball width\""},
        Refusal{"QuotedIsNoShortName", false, "\"width\"=2",
                "doc has no constant named \"width\"; the nearest is \"ball width\""},
        Refusal{"WrongType", false, "width=vector { 1, 0, 0 }",
                "width=vector { 1, 0, 0 }: constant real \"ball width\" takes a real, not a vector"},
        Refusal{"TruthForAReal", false, "object.mass=true",
                "object.mass=true: the mass of template object \"ball\" takes a real, not a truth value"},
        Refusal{"ShortNameOfTwoBodies", true, "width=2", "width: 2 bodies have a width: give ball:width or moon:width"},
        Refusal{"TemplateFieldOfTwoBodies", true, "object.mass=2",
                "object.mass: the document has 2 template objects: give ball:object.mass or moon:object.mass"},
        Refusal{
            "MisspeltInAScene", true, "moon:widht=2", "doc has no value named moon:widht; the nearest is moon:width"},
        Refusal{"MisspeltWithoutTheBodyInAScene", true, "widht=2",
                "doc has no value named widht; the nearest is ball:width"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Nearest, IsTheLeastEditDistanceAndTheFirstOfEqualOnes)
{
    // The order matters, as it decides between names equally far away.
    const std::vector<std::string> names = {"width", "height", "depth", "dt", "air"};
    EXPECT_EQ(set::nearest("widht", names), "width");
    EXPECT_EQ(set::nearest("hieght", names), "height");
    EXPECT_EQ(set::nearest("d", names), "dt");
    // From an empty name the distance is the candidate's length, so the shortest wins: dt at 2,
    // before air at 3.
    EXPECT_EQ(set::nearest("", names), "dt");
    // A tie: "deep" is three edits from "depth" (drop an e, add t and h) and three from "dt" (drop
    // two letters, change one). depth stands earlier in the list and is taken.
    EXPECT_EQ(set::nearest("deep", names), "depth");
    EXPECT_EQ(set::nearest("x", {}), "");
    // A name without its body is measured against the scene's forms without theirs.
    EXPECT_EQ(set::nearest("widht", {"dt", "air", "ball:width", "moon:width"}), "ball:width");
    // With a body given, the whole name is compared, so the wrong body counts against ball:width
    // although it comes first.
    EXPECT_EQ(set::nearest("moon:widht", {"dt", "ball:width", "moon:width"}), "moon:width");
}

// The names offered are those the document gives, in the forms it takes.
TEST(NamesToSet, AreTheDocumentsInTheFormsItTakes)
{
    // Looks for a whole name anywhere in the list, so neither the order of the names nor further
    // ones matter to these checks.
    const auto has = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    const std::vector<std::string> alone = set::names_to_set(scan(check_test::generate(2, 3, "ball")));
    for (const char* name : {"dt", "air", "object.radius", "connection.k", "ball width", "width", "x unit"}) {
        EXPECT_TRUE(has(alone, name)) << name;
    }
    // With one body the longer form is left out of the list, though resolving still accepts it, as
    // BodyColonRest shows.
    EXPECT_FALSE(has(alone, "ball:width"));
    // A template's name field is not offered as a value to set, though the generated template has
    // one.
    EXPECT_FALSE(has(alone, "object.name"));
    const std::vector<std::string> scene = set::names_to_set(scan(merged_scene()));
    for (const char* name : {"ball:object.radius", "moon:connection.k", "moon width", "moon:width"}) {
        EXPECT_TRUE(has(scene, name)) << name;
    }
    // Short forms that both bodies share are left out, as resolving them would be refused as
    // ambiguous.
    EXPECT_FALSE(has(scene, "width"));
    EXPECT_FALSE(has(scene, "object.radius"));
}

}  // namespace
