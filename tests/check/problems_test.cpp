// Each kind of problem, made by one edit of a small generated document, is
// reported on the line that shows it, and the document is then unsound.
#include <gtest/gtest.h>

#include <functional>

#include "support.hpp"

using namespace check_test;

namespace {

struct Problem {
    const char* name;
    // Makes the faulty document from the sound 2 x 3 one.
    std::function<std::string(const std::string&)> edit;
    // The line the problem must be reported on, found in the faulty text.
    std::function<std::uint32_t(const std::string&)> line;
    const char* message;
};

const std::string spring_0_0_to_0_1 =
    "connection\n{\n\ttemplate\t{ \"ball\" }\n\tconnect\t\t{ \"ball 0_0\", \"ball 0_1\" }";
const std::string first_triangle_vertices = "\t\t\tvertex\t{\"ball vx 1_0\"},\n\t\t\tvertex\t{\"ball vx 1_1\"},\n";

std::vector<Problem> problems()
{
    return {
        {"MissingSpring", [](const std::string& t) { return remove_block(t, spring_0_0_to_0_1); },
         [](const std::string& t) {
             // The first triangle over the edge 0_0-0_1 depends on it.
             return line_of(t, "depend\t{ connection{ object{\"ball 0_1\"}, object{\"ball 0_0\"} } }");
         },
         "which no connection joins"},
        {"RenamedMass",
         [](const std::string& t) {
             return replace_once(
                 t, "\tname\t\t{ \"ball 0_1\" }\n}\n\nobject", "\tname\t\t{ \"ball zero one\" }\n}\n\nobject");
         },
         [](const std::string& t) { return line_of(t, "\tconnect\t\t{ \"ball 0_0\", \"ball 0_1\" }"); },
         "no object named \"ball 0_1\""},
        {"SwappedTriangleVertices",
         [](const std::string& t) {
             return replace_once(
                 t, first_triangle_vertices, "\t\t\tvertex\t{\"ball vx 1_1\"},\n\t\t\tvertex\t{\"ball vx 1_0\"},\n");
         },
         [](const std::string& t) { return line_of(t, "\ttriangle"); }, "clockwise seen from outside"},
        {"SwappedVerticesBreakTheEdgeOrientation",
         [](const std::string& t) {
             return replace_once(
                 t, first_triangle_vertices, "\t\t\tvertex\t{\"ball vx 1_1\"},\n\t\t\tvertex\t{\"ball vx 1_0\"},\n");
         },
         // Its neighbour across 1_1-0_0 is the second triangle.
         [](const std::string& t) { return line_of(t, "\ttriangle", 1); },
         "runs the same way here and in the triangle at line"},
        {"UnbalancedBraceInAnObject",
         [](const std::string& t) {
             // The closing brace of the centre object is lost.
             return replace_once(t, "\tname\t\t{ \"ball center\" }\n}\n", "\tname\t\t{ \"ball center\" }\n");
         },
         [](const std::string& t) {
             return line_of(t, "\tname\t\t{ \"ball center\" }") - 4;  // its "object" line
         },
         "object block is not closed"},
        {"UnmatchedClosingBrace",
         [](const std::string& t) { return replace_once(t, "dt\t\t\t{ 0.001 }\n", "dt\t\t\t{ 0.001 }\n}\n"); },
         [](const std::string&) { return 3u; }, "'}' without a matching '{'"},
        {"SecondDtDisagrees",
         [](const std::string& t) {
             return replace_once(t, "dt\t\t\t{ 0.001 }\n", "dt\t\t\t{ 0.001 }\ndt { 0.002 }\n");
         },
         [](const std::string&) { return 3u; }, "dt { 0.002 } disagrees with dt { 0.001 } at line 2"},
        {"UnclosedCamera", [](const std::string& t) { return t.substr(0, t.size() - 2); },
         [](const std::string& t) { return line_of(t, "camera"); }, "camera block is not closed"},
        {"DuplicateName",
         [](const std::string& t) {
             return replace_once(
                 t, "\tname\t\t{ \"ball 0_2\" }\n}\n\nobject", "\tname\t\t{ \"ball 0_1\" }\n}\n\nobject");
         },
         [](const std::string& t) { return line_of(t, "\tname\t\t{ \"ball 0_1\" }", 1); },
         "object \"ball 0_1\" is already defined at line"},
        {"ParallelYAxis",
         [](const std::string& t) {
             return replace_once(t, "\"ball y axis\" }\n\texpression\t{ vector { 0, 1, 0 } }",
                                 "\"ball y axis\" }\n\texpression\t{ vector { -3, 0, 0 } }");
         },
         [](const std::string& t) { return line_of(t, "vector { -3, 0, 0 }"); }, "is parallel to the x axis"},
        {"ZeroXAxisDividesByZero",
         [](const std::string& t) {
             return replace_once(t, "\texpression\t{ vector { 1, 0, 0 } }", "\texpression\t{ vector { 0, 0, 0 } }");
         },
         [](const std::string& t) { return line_of(t, "{ \"ball x unit\" }") + 1; }, "division by zero"},
        {"UnknownBlockKind",
         [](const std::string& t) { return replace_once(t, "template connection\n", "template spring\n"); },
         [](const std::string& t) { return line_of(t, "template spring"); }, "expected a block or a setting"},
        {"SpringJoinedTwice",
         [](const std::string& t) {
             return replace_once(
                 t, "\tconnect\t\t{ \"ball 0_0\", \"ball 1_1\" }", "\tconnect\t\t{ \"ball 0_1\", \"ball 0_0\" }");
         },
         [](const std::string& t) { return line_of(t, "\tconnect\t\t{ \"ball 0_1\", \"ball 0_0\" }"); },
         "are already joined by the connection at line"},
        {"LengthOfOtherMasses",
         [](const std::string& t) {
             return replace_once(t, "\tlength\t\t{ | object{\"ball 0_0\"}.position - object{\"ball 0_1\"}.position | }",
                                 "\tlength\t\t{ | object{\"ball 0_0\"}.position - object{\"ball 0_2\"}.position | }");
         },
         [](const std::string& t) { return line_of(t, "object{\"ball 0_0\"}.position - object{\"ball 0_2\"}"); },
         "not the connected objects"},
        {"SpringToItself",
         [](const std::string& t) {
             return replace_once(
                 t, "\tconnect\t\t{ \"ball 0_0\", \"ball 0_1\" }", "\tconnect\t\t{ \"ball 0_0\", \"ball 0_0\" }");
         },
         [](const std::string& t) { return line_of(t, "{ \"ball 0_0\", \"ball 0_0\" }"); }, "to itself"},
        {"ZeroRestLength",
         [](const std::string& t) {
             // Still names the spring's own two objects, but measures
             // |a - a - b + b| = 0.
             return replace_once(t, "\tlength\t\t{ | object{\"ball 0_0\"}.position - object{\"ball 0_1\"}.position | }",
                                 "\tlength\t\t{ | object{\"ball 0_0\"}.position - object{\"ball 0_0\"}.position - "
                                 "object{\"ball 0_1\"}.position + object{\"ball 0_1\"}.position | }");
         },
         [](const std::string& t) { return line_of(t, "position + object{\"ball 0_1\"}.position | }"); },
         "rest length is not greater than zero"},
        {"DependNotAnEdge",
         [](const std::string& t) {
             return replace_once(t, "\t\tdepend\t{ connection{ object{\"ball 1_1\"}, object{\"ball 0_0\"} } }",
                                 "\t\tdepend\t{ connection{ object{\"ball 0_0\"}, object{\"ball 0_1\"} } }");
         },
         [](const std::string& t) {
             return line_of(t, "\tdepend\t{ connection{ object{\"ball 0_0\"}, object{\"ball 0_1\"} } }");
         },
         "not an edge of this triangle"},
        {"VertexOnMissingVariableVector",
         [](const std::string& t) {
             return replace_once(
                 t, "\t\tmount\t\t{ variable vector{\"ball 0_2\"} }", "\t\tmount\t\t{ variable vector{\"ball 0_7\"} }");
         },
         [](const std::string& t) { return line_of(t, "variable vector{\"ball 0_7\"}"); },
         "no variable vector named \"ball 0_7\""},
        {"CrossProductOfAReal",
         [](const std::string& t) {
             return replace_once(t, "constant vector {\"ball x unit\"} x constant vector {\"ball y unit\"}",
                                 "constant vector {\"ball x unit\"} x constant real {\"ball width\"}");
         },
         [](const std::string& t) { return line_of(t, "x constant real {\"ball width\"}"); },
         "the cross product x needs two vectors"},
        {"RealConstantUsedAsVector",
         [](const std::string& t) {
             return replace_once(t, "constant vector {\"ball x axis\"} / |", "constant vector {\"ball width\"} / |");
         },
         [](const std::string& t) { return line_of(t, "constant vector {\"ball width\"} / |"); },
         "there is a constant real of that name"},
        {"UnclosedQuote",
         [](const std::string& t) { return replace_once(t, "{ \"ball height\" }", "{ \"ball height }"); },
         [](const std::string& t) { return line_of(t, "\"ball height }"); }, "quoted name is not closed"},
        {"MissingTriangle",
         [](const std::string& t) {
             return remove_block(t, "triangle\n\t{\n\t\ttemplate\t{ \"ball triangle\" "
                                    "}\n\t\tmount\n\t\t{\n\t\t\tvertex\t{\"ball vx end1\"}");
         },
         // The next end1 cap, (end1, 0_1, 0_2), now has the edge end1-0_1 alone.
         [](const std::string& t) { return line_of(t, "vertex\t{\"ball vx end1\"},") - 5; },
         "belongs to this triangle only"},
    };
}

void PrintTo(const Problem& p, std::ostream* os)
{
    *os << p.name;
}

class ProblemKind : public ::testing::TestWithParam<Problem> {};

TEST_P(ProblemKind, IsReportedOnItsLine)
{
    const Problem& p = GetParam();
    const std::string sound = generate(2, 3);
    const std::string faulty = p.edit(sound);
    ASSERT_NE(faulty, sound);
    const std::uint32_t line = p.line(faulty);
    ASSERT_NE(line, 0u);
    Checked c = check_text(faulty);
    EXPECT_GT(c.problems, 0u);
    EXPECT_TRUE(reports(c, line, p.message))
        << "expected on line " << line << ": " << p.message << "\nfirst diagnostics:\n"
        << (!c.diagnostics.empty() ? c.diagnostics[0] : "") << "\n"
        << (c.diagnostics.size() > 1 ? c.diagnostics[1] : "") << "\n"
        << (c.diagnostics.size() > 2 ? c.diagnostics[2] : "");
    EXPECT_NE(c.summary.find("doc: "), std::string::npos);
    EXPECT_EQ(c.summary.find("doc: sound"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Edits, ProblemKind, ::testing::ValuesIn(problems()),
                         [](const auto& info) { return std::string(info.param.name); });

// A lost brace costs the block it belongs to, not the rest of the document:
// the blocks after it are still read and checked.
TEST(ProblemRecovery, BlocksAfterALostBraceAreStillRead)
{
    std::string t = generate(2, 3);
    t = replace_once(t, "\tname\t\t{ \"ball center\" }\n}\n", "\tname\t\t{ \"ball center\" }\n");
    t = replace_once(t, "\tconnect\t\t{ \"ball 0_0\", \"ball 0_1\" }", "\tconnect\t\t{ \"ball 0_0\", \"ball 0_0\" }");
    Checked c = check_text(t);
    EXPECT_TRUE(reports(c, line_of(t, "{ \"ball 0_0\", \"ball 0_0\" }"), "to itself"));
    EXPECT_EQ(c.result->model.object_count, 9u);
}

}  // namespace
