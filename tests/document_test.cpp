/*
 * Runs the generator as a separate process and pins what it writes for chosen sizes and prefixes:
 * whole text, section order, the order of springs and triangles, printed signs and error messages.
 * Most tests call generate, which also has the checker read the document back, and then either
 * search the text or scan it into lists that keep the document's order. The last two tests call
 * run_program directly, because they expect the generator to fail.
 */
#include <algorithm>
#include <array>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/document_scan.hpp"
#include "support/run_program.hpp"

namespace {

using testing_support::ProgramResult;
using testing_support::run_program;
using testing_support::scan_document;
using testing_support::ScannedDocument;
using testing_support::StdoutTarget;

// The generator's messages start with the path it was run by, so the expected texts below are
// built from this same string.
const std::string program = ELLIPSOID_GEN_PATH;

// A name cannot hold a double quote or a line end in the scene language, so
// a document made with such a prefix cannot be read back.
bool readable_prefix(const std::string& prefix)
{
    return prefix.find_first_of("\"\n\r") == std::string::npos;
}

// Generates a document and has ellipsoid-check read it: it must be sound
// whenever its names can be read at all, but for the defaults' radius and,
// on fine lattices, their dt, which the checker finds unstable.
std::string generate(int stacks, int slices, const std::string& prefix)
{
    const ProgramResult result = run_program(program, {{std::to_string(stacks), std::to_string(slices), prefix}});
    // The ASSERT macros return without a value and so cannot be used in a function that returns a
    // string. A failure is recorded here and the function carries on.
    EXPECT_EQ(result.exit_status, 0);
    // Standard error warns of the names that cannot be read back, and only of them.
    if (readable_prefix(prefix)) {
        EXPECT_EQ(result.err, "");
    } else {
        EXPECT_TRUE(result.err.starts_with(program + " warning: the prefix holds ")) << result.err;
        // A single line end means a single warning, and also that a line feed in the prefix is not
        // echoed into the message.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    const ProgramResult checked = testing_support::check_document(ELLIPSOID_CHECK_PATH, result.out);
    if (readable_prefix(prefix)) {
        // The status expected depends on which of the default warnings the checker gave; the check
        // after it rules out other messages.
        EXPECT_EQ(checked.exit_status, testing_support::default_status(checked.err))
            << stacks << " x " << slices << " [" << prefix << "]\n"
            << checked.err;
        EXPECT_EQ(testing_support::beyond_default_warnings(checked.err), "");
    } else {
        // Pins that such a document really is refused, so the generator's warning above is not a
        // false alarm.
        EXPECT_EQ(checked.exit_status, 1) << "[" << prefix << "] cannot be read back";
    }
    return result.out;
}

std::string read_fixture(const std::string& name)
{
    // Binary mode keeps the bytes as they are on disk. A fixture that cannot be opened yields an
    // empty string, which then fails the comparison.
    std::ifstream file(std::string(FIXTURE_DIR) + "/" + name, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// Counts matches that do not overlap, as the search resumes behind each one. The needle must not
// be empty: it would match at the same place for ever.
std::size_t count_of(const std::string& text, const std::string& needle)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

std::vector<std::string> spring_names(const ScannedDocument& document)
{
    std::vector<std::string> names;
    for (const auto& spring : document.springs) {
        names.push_back(spring.name);
    }
    return names;
}

// The smallest document, whole. The fixture was read line by line against
// the literals and their order, and agrees byte for byte with a separate
// transcription of them into printf calls.
TEST(Document, SmallestDocumentIsExactlyTheReviewedOne)
{
    EXPECT_EQ(generate(2, 3, "p"), read_fixture("document_2x3_p.scene"));
}

TEST(Document, ThreeByFourHasTheCountsOfItsLattice)
{
    const std::string text = generate(3, 4, "ball");
    const ScannedDocument document = scan_document(text);
    EXPECT_EQ(document.of_kind("object").size(), 3u + 12u);
    // 12 along the rings, 24 between neighbouring stacks, 12 to the centre and 8 to the poles.
    EXPECT_EQ(document.springs.size(), 56u);
    EXPECT_EQ(document.variable_vectors.size(), 14u);
    EXPECT_EQ(document.vertices.size(), 14u);
    // Fatal, because the loops below index up to 23.
    ASSERT_EQ(document.triangles.size(), 16u + 8u);
    for (std::size_t index = 0; index < 16; ++index) {
        // The prefix "ball" does not contain "end", so a match could come only from a pole's name.
        EXPECT_EQ(document.triangles[index].vertices[0].find("end"), std::string::npos) << "lattice triangles first";
    }
    for (std::size_t index = 16; index < 24; ++index) {
        // The pole triangles alternate between the two ends, slice by slice, starting with end1 at
        // the even index 16.
        EXPECT_EQ(document.triangles[index].vertices[0], index % 2 == 0 ? "ball vx end1" : "ball vx end2");
    }
}

TEST(Document, SectionsComeInTheirFixedOrderAndTheCameraClosesTheDocument)
{
    const std::string text = generate(3, 4, "ball");
    // Several marks span the end of one section and the start of the next. With 3 x 4 the last
    // node is 2_3, so its name closes the objects and its spring to end2 closes the connections.
    const std::vector<std::size_t> marks = {
        text.find("### start of ellipsoid named -- ball -- ###\n"),
        text.find("constant vector\n{\n\tname\t\t{ \"ball z unit\" }\n"),
        text.find("\nobject\n{\n"),
        text.find("\tname\t\t{ \"ball 2_3\" }\n}\n\nconnection\n{\n"),
        text.find("\tname\t\t{ \"ball 2_3->end2\" }\n}\n\ncamera\n{\n\n\ttemplate triangle\n"),
        text.find("\t\tname\t\t{ \"ball end2\" }\n\t}\n\n\tvertex\n"),
        text.find("\t\tname\t\t{ \"ball vx end2\" }\n\t}\n\n\ttriangle\n"),
        text.find("\twindow\t\t{ 300, 300 }\n"),
    };
    for (std::size_t index = 0; index < marks.size(); ++index) {
        // A mark that is not found has the value npos, the largest there is, and would pass as
        // coming later than its predecessor.
        ASSERT_NE(marks[index], std::string::npos) << "mark " << index;
        if (index > 0) {
            EXPECT_LT(marks[index - 1], marks[index]) << "mark " << index;
        }
    }
    EXPECT_TRUE(text.ends_with("\tname\t\t{ \"Camera 1\" }\n\torbit\t{ true }\n}\n"));
}

TEST(Document, SpringsOfTheSmallestLatticeStartAtTheFirstNodeAndAlternateAtThePoles)
{
    const ScannedDocument document = scan_document(generate(2, 3, "p"));
    const std::vector<std::string> names = spring_names(document);
    ASSERT_GE(names.size(), 8u);
    // A node's springs run along the ring, diagonally to the next stack, straight to the next
    // stack and to the centre, in that order.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
              (std::vector<std::string>{"p 0_0->0_1", "p 0_0->1_1", "p 0_0->1_0", "p 0_0->center"}));
    // Node 0_0 has four springs, 0_1 and 0_2 too; node 1_0 starts at 12.
    EXPECT_EQ(names[12], "p 1_0->0_1");
    // Four springs for each node put those of 0_2 at 2 * 4 = 8. Slice 2 is the last of three, so
    // its neighbour is slice 0 again.
    EXPECT_EQ(names[8], "p 0_2->0_0") << "the ring spring wraps";
    EXPECT_EQ(names[9], "p 0_2->1_0") << "so does the diagonal";
    // The pole springs come last, two for each of the three slices, first to end1 from stack 0 and
    // then to end2 from stack 1.
    const std::vector<std::string> poles(names.end() - 6, names.end());
    EXPECT_EQ(poles, (std::vector<std::string>{
                         "p 0_0->end1", "p 1_0->end2", "p 0_1->end1", "p 1_1->end2", "p 0_2->end1", "p 1_2->end2"}));
}

// The diagonal that splits a cell changes from one slice to the next. Triangles 0 and 1 share the
// edge 0_0 to 1_1, while 2 and 3 share 1_1 to 0_2.
TEST(Document, TrianglesOfTheSmallestLatticeFollowTheChessboard)
{
    const ScannedDocument document = scan_document(generate(2, 3, "p"));
    // Six triangles in the lattice and three at each pole, so the pole triangles start at index 6.
    ASSERT_EQ(document.triangles.size(), 12u);
    using Vertices = std::array<std::string, 3>;
    EXPECT_EQ(document.triangles[0].vertices, (Vertices{"p vx 1_0", "p vx 1_1", "p vx 0_0"}));
    EXPECT_EQ(document.triangles[1].vertices, (Vertices{"p vx 1_1", "p vx 0_1", "p vx 0_0"}));
    EXPECT_EQ(document.triangles[2].vertices, (Vertices{"p vx 1_1", "p vx 0_2", "p vx 0_1"}));
    EXPECT_EQ(document.triangles[3].vertices, (Vertices{"p vx 1_1", "p vx 1_2", "p vx 0_2"}));
    EXPECT_EQ(document.triangles[6].vertices, (Vertices{"p vx end1", "p vx 0_0", "p vx 0_1"}));
    // At end2 the slices run backwards, 1_1 before 1_0, where end1 has 0_0 before 0_1; this keeps
    // both fans counterclockwise as seen from outside.
    EXPECT_EQ(document.triangles[7].vertices, (Vertices{"p vx end2", "p vx 1_1", "p vx 1_0"}));
    using Pair = std::pair<std::string, std::string>;
    // The dependencies name masses, without "vx", and put the lower slice first even though the
    // vertices run the other way.
    EXPECT_EQ(document.triangles[7].depends,
              (std::vector<Pair>{{"p end2", "p 1_0"}, {"p end2", "p 1_1"}, {"p 1_0", "p 1_1"}}));
}

// Returns the numbers as they are written, since converting them would make the sign of a zero
// invisible to a comparison. An unknown object gives an empty list, which the caller's size check
// reports.
std::vector<std::string> coefficient_texts(const ScannedDocument& document, const std::string& object)
{
    std::vector<std::string> texts;
    const testing_support::Block* block = document.object_named(object);
    if (block == nullptr) {
        return texts;
    }
    for (const std::string& field : block->fields) {
        const std::size_t star = field.find("} * ");
        if (star != std::string::npos) {
            const std::size_t begin = star + 4;
            // The number ends at the next space; where there is none, the huge length is cut to
            // the end of the field.
            texts.push_back(field.substr(begin, field.find(' ', begin) - begin));
        }
    }
    return texts;
}

// Compares text because -0.0 and 0.0 are equal as numbers, while the document must show the sign.
// The larger lattices hit the same quarter and half turns through other indices, such as slice 45
// of 60 for three quarters.
TEST(Document, PrintsTheSignsOfZeroCoefficientsAndThePoles)
{
    // Each coefficient is printed three times: cx, cy, cz, cx, cy, cz, ...
    const struct {
        int stacks;
        int slices;
        const char* object;
        // The stacks divide the half circle between the poles into stacks + 1 parts. With 2
        // stacks, stack 0 lies 60 degrees from end1: sine 0.866025, cosine 0.500000. With 3, stack
        // 1 lies on the equator.
        std::vector<std::string> first_three;
    } cases[] = {
        {2, 3, "p end1", {"0.000000", "0.000000", "1.000000"}},
        {2, 3, "p end2", {"0.000000", "0.000000", "-1.000000"}},
        {2, 3, "p 0_0", {"0.866025", "0.000000", "0.500000"}},
        {2, 3, "p 1_0", {"0.866025", "0.000000", "-0.500000"}},
        {2, 4, "p 0_1", {"-0.000000", "0.866025", "0.500000"}},
        {2, 4, "p 1_2", {"-0.866025", "-0.000000", "-0.500000"}},
        {2, 4, "p 0_3", {"0.000000", "-0.866025", "0.500000"}},
        {3, 4, "p 1_0", {"1.000000", "0.000000", "-0.000000"}},
        {2, 42, "p 0_21", {"-0.866025", "-0.000000", "0.500000"}},
        {2, 60, "p 1_45", {"0.000000", "-0.866025", "-0.500000"}},
        {41, 3, "p 20_0", {"1.000000", "0.000000", "-0.000000"}},
    };
    for (const auto& sign_case : cases) {
        const ScannedDocument document = scan_document(generate(sign_case.stacks, sign_case.slices, "p"));
        const std::vector<std::string> texts = coefficient_texts(document, sign_case.object);
        ASSERT_EQ(texts.size(), 9u) << sign_case.object;
        for (std::size_t index = 0; index < 9; ++index) {
            // The nine terms repeat the three coefficients, so term 4 is compared with the second
            // of them.
            EXPECT_EQ(texts[index], sign_case.first_three[index % 3])
                << sign_case.stacks << " x " << sign_case.slices << " " << sign_case.object << " term " << index;
        }
    }
}

// The search resumes behind the text just put in, so a replacement that contains the searched
// string is not replaced again. The searched string must not be empty.
std::string replace_all(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A marker byte that occurs nowhere else stands for the prefix: every other
// prefix must give the same document with the marker replaced by its bytes.
TEST(Document, WritesAnyPrefixVerbatimWherePrefixesGo)
{
    const std::string marker = "\x01";
    const std::string template_document = generate(3, 5, marker);
    // Covers no prefix at all, blanks, printf conversions that must come out unexpanded, and the
    // quotes, braces and line feed that mean something in the scene language.
    for (const std::string prefix : {"", " ", "my body", "%s%d%lf%n%%", "a\"b{c}'", "line\nfeed", "\t"}) {
        EXPECT_EQ(generate(3, 5, prefix), replace_all(template_document, marker, prefix)) << "[" << prefix << "]";
    }
}

TEST(Document, AnEmptyPrefixLeavesASpaceBeforeNamesAndEmptyTemplateNames)
{
    const std::string text = generate(2, 3, "");
    EXPECT_NE(text.find("\tname\t\t{ \" x axis\" }\n"), std::string::npos);
    // Two names consist of the prefix alone, with no space or suffix, and so become empty.
    EXPECT_EQ(count_of(text, "\tname\t\t{ \"\" }\n"), 2u);
    EXPECT_NE(text.find("\t\tname\t{\" triangle\"}\n"), std::string::npos);
    EXPECT_NE(text.find("### start of ellipsoid named --  -- ###\n"), std::string::npos);
}

TEST(Document, IndicesOfTenAndMorePrintInFull)
{
    // Stacks run to 11 and slices to 10, so both indices reach two digits.
    const ScannedDocument document = scan_document(generate(12, 11, "q"));
    EXPECT_NE(document.object_named("q 2_10"), nullptr);
    EXPECT_NE(document.object_named("q 11_10"), nullptr);
    const std::vector<std::string> names = spring_names(document);
    // The wrap from slice 10 to slice 0, first along the ring and then on the diagonal into the
    // next stack.
    EXPECT_NE(std::find(names.begin(), names.end(), "q 11_10->11_0"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "q 10_10->11_0"), names.end());
    EXPECT_EQ(document.vertices.back().first, "q vx end2");
    // The two poles close the list, so the last node of the lattice is third from the end.
    EXPECT_EQ(document.vertices[document.vertices.size() - 3].first, "q vx 11_10");
}

TEST(Document, OpeningIsTheSameForEverySize)
{
    // Everything before the first object. If no object is found, the whole text is returned, and
    // the two sizes then differ.
    const auto opening = [](const std::string& text) { return text.substr(0, text.find("\nobject\n{\n")); };
    const std::string small = opening(generate(2, 3, "e"));
    EXPECT_EQ(opening(generate(7, 9, "e")), small);
    const std::vector<std::string> lines = testing_support::split_lines(small);
    // Index 12 is the highest one read below, so 13 lines are needed.
    ASSERT_GE(lines.size(), 13u);
    EXPECT_EQ(lines[3], "### start of ellipsoid named -- e -- ###");
    EXPECT_EQ(lines[12], "\tname\t\t{ \"e x axis\" }");
    // No blank line between the depth block and the position comment.
    EXPECT_NE(small.find("{ \"e depth\" }\n\texpression\t{ 1 }\n}\n# position of the center"), std::string::npos);
    EXPECT_NE(small.find("# width, height and depth\n\nconstant real\n"), std::string::npos);
}

TEST(Document, AnOutputThatCannotBeWrittenIsAFailure)
{
    // Writing to a full device fails with "No space left on device", which must reach both the
    // message and the status.
    const ProgramResult full = run_program(program, {{"3", "4", "ball"}, StdoutTarget::dev_full, false});
    EXPECT_EQ(full.exit_status, 1);
    EXPECT_EQ(full.err, program + " error: cannot write output: No space left on device\n");

    // With SIGPIPE ignored, writing to the closed pipe returns an error that the generator reports
    // itself; without that, as in the next run, the signal ends it before it can print a message.
    const ProgramResult ignored = run_program(program, {{"40", "40", "ball"}, StdoutTarget::closed_pipe, true});
    EXPECT_EQ(ignored.exit_status, 1);
    EXPECT_EQ(ignored.err, program + " error: cannot write output: Broken pipe\n");

    const ProgramResult killed = run_program(program, {{"40", "40", "ball"}, StdoutTarget::closed_pipe, false});
    EXPECT_EQ(killed.signal, SIGPIPE) << "a filter ends on a broken pipe";
}

TEST(Document, RefusalsWriteNothingToStandardOutput)
{
    const ProgramResult refused = run_program(program, {{"1", "3", "p"}});
    // 255 tells refused arguments apart from the 1 of a failed write.
    EXPECT_EQ(refused.exit_status, 255);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, program + " error: stacks must be > 1 and slices > 2.\nusage:\n" + program +
                               " <stacks> <slices> <prefix>\n"
                               "note:\tYou will probably want to edit the templates and\n"
                               "\tdefinitions after you have created a new ellipsoid.\n");
    // 3000000000 is above 2147483647, the largest 32-bit int, and must be refused rather than wrap
    // to some other count.
    const ProgramResult too_large = run_program(program, {{"3000000000", "3", "p"}});
    EXPECT_EQ(too_large.exit_status, 255);
    EXPECT_EQ(too_large.out, "");
    EXPECT_TRUE(too_large.err.starts_with(program + " error: stacks and slices must be at most 2147483647.\n"));
}

}  // namespace
