// Each kind of problem, made by one edit of a small generated document, is
// reported on the line that shows it, and the document is then unsound.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "check/export/json_summary.hpp"
#include "language/block_vector.hpp"
#include "language/source.hpp"
#include "strict_json.hpp"
#include "support.hpp"

using namespace check_test;

namespace {

using language::Diag;

struct Problem {
    Diag id;  // the catalogue's diagnostic the edit must give
    const char* name;
    // Makes the faulty document from the sound 2 x 3 one.
    std::function<std::string(const std::string&)> edit;
    // The line the problem must be reported on, found in the faulty text.
    std::function<std::uint32_t(const std::string&)> line;
    const char* message;
};

const std::string spring_0_0_to_0_1 =
    "connection\n{\n\ttemplate\t{ \"ball\" }\n\tconnect\t\t{ \"ball 0_0\", \"ball 0_1\" }";
// A row whose edit replaces the text `from` by `to`, reported on the line
// that now holds `to`.
Problem replaced(Diag id, const char* name, const std::string& from, const std::string& to, const char* message)
{
    return {id, name, [from, to](const std::string& t) { return replace_once(t, from, to); },
            [to](const std::string& t) { return line_of(t, to); }, message};
}

const std::string first_triangle_vertices = "\t\t\tvertex\t{\"ball vx 1_0\"},\n\t\t\tvertex\t{\"ball vx 1_1\"},\n";

// A row whose faulty document is `from` replaced by `to` in the sound one,
// with the problem `below` lines after the `nth` line that holds `at`.
Problem replaced(Diag id, const char* name, const std::string& from, const std::string& to, const std::string& at,
                 const char* message, int nth = 0, int below = 0)
{
    return {id, name, [from, to](const std::string& t) { return replace_once(t, from, to); },
            [at, nth, below](const std::string& t) { return line_of(t, at, nth) + static_cast<std::uint32_t>(below); },
            message};
}

// A row whose faulty document is written out whole, the problem on `line`.
Problem written(Diag id, const char* name, const std::string& text, std::uint32_t line, const char* message)
{
    return {
        id, name, [text](const std::string&) { return text; }, [line](const std::string&) { return line; }, message};
}

// A constant real block named "a" around `expression`, whose line is 4.
std::string real_constant(const std::string& expression)
{
    return "constant real\n{\n\tname { \"a\" }\n\texpression { " + expression + " }\n}\n";
}

const std::string first_triangle_head = "\ttriangle\n\t{\n\t\ttemplate\t{ \"ball triangle\" }\n";
const std::string ball_width = "{ \"ball width\" }\n\texpression\t{ 1 }";
const std::string ball_height = "{ \"ball height\" }\n\texpression\t{ 1 }";
const std::string ball_depth = "{ \"ball depth\" }\n\texpression\t{ 1 }";

// The sound document with its three semi-axes set to `size`.
std::string sized(const std::string& t, const std::string& size)
{
    std::string r = replace_once(t, ball_width, "{ \"ball width\" }\n\texpression\t{ " + size + " }");
    r = replace_once(r, ball_height, "{ \"ball height\" }\n\texpression\t{ " + size + " }");
    return replace_once(r, ball_depth, "{ \"ball depth\" }\n\texpression\t{ " + size + " }");
}

// The first triangle block, whole, as the sound document has it.
std::string first_triangle(const std::string& t)
{
    const std::size_t at = t.find(first_triangle_head);
    return t.substr(at, t.find("\t}\n", at) + 3 - at);
}

const std::string first_depend = "\t\tdepend\t{ connection{ object{\"ball 1_0\"}, object{\"ball 1_1\"} } }";
const std::string first_function =
    "\t\tfunction\n\t\t{\n\t\t\t((object{\"ball 0_0\"}.position - object{\"ball center\"}.position) +\n"
    "\t\t\t(template object{\"ball\"}.radius)) + object{\"ball center\"}.position\n\t\t}\n";
const std::string first_triangle_mount =
    "\t\tmount\n\t\t{\n\t\t\tvertex\t{\"ball vx 1_0\"},\n\t\t\tvertex\t{\"ball vx 1_1\"},\n"
    "\t\t\tvertex\t{\"ball vx 0_0\"}\n\t\t}\n";

// The first triangle (its corners are the masses 1_0, 1_1 and 0_0, in
// that order) with its corners at a, b and c.
std::string first_triangle_at(const std::string& t, const std::string& a, const std::string& b, const std::string& c)
{
    return placed(placed(placed(t, "ball 1_0", a), "ball 1_1", b), "ball 0_0", c);
}

// The expression of constant `name`, one line in the generated document,
// replaced.
std::string set_expression(const std::string& t, const std::string& name, const std::string& expression)
{
    const std::string head = "{ \"" + name + "\" }\n\texpression\t{ ";
    const std::size_t at = t.find(head);
    EXPECT_NE(at, std::string::npos) << name;
    if (at == std::string::npos) {
        return t;
    }
    const std::size_t from = at + head.size();
    std::string out = t;
    out.replace(from, t.find('\n', from) - from, expression + " }");
    return out;
}

// The depend of the first triangle over 1_1-0_0 made to name 0_0 and 0_1,
// which are not an edge of it, `below` lines under the triangle's line.
const std::string faulty_depend = "\tdepend\t{ connection{ object{\"ball 0_0\"}, object{\"ball 0_1\"} } }";
std::string depend_below(const std::string& t, std::uint32_t below)
{
    const std::string depend = "\t\tdepend\t{ connection{ object{\"ball 1_1\"}, object{\"ball 0_0\"} } }";
    const std::uint32_t gap = line_of(t, depend) - line_of(t, "\ttriangle");
    std::string out = t;
    out.replace(out.find(depend), depend.size(), std::string(below - gap, '\n') + "\t" + faulty_depend);
    return out;
}

// The first diagnostic, for the message of a failed expectation.
std::string first_diagnostic(const Checked& c)
{
    return c.diagnostics.empty() ? std::string("(none)") : c.diagnostics.front();
}

std::string repeat(const std::string& piece, int count)
{
    std::string text;
    text.reserve(piece.size() * static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        text += piece;
    }
    return text;
}

std::vector<Problem> problems()
{
    return {
        {Diag::depend_not_joined, "MissingSpring",
         [](const std::string& t) { return remove_block(t, spring_0_0_to_0_1); },
         [](const std::string& t) {
             // The first triangle over the edge 0_0-0_1 depends on it.
             return line_of(t, "depend\t{ connection{ object{\"ball 0_1\"}, object{\"ball 0_0\"} } }");
         },
         "which no connection joins"},
        {Diag::unresolved, "RenamedMass",
         [](const std::string& t) {
             return replace_once(
                 t, "\tname\t\t{ \"ball 0_1\" }\n}\n\nobject", "\tname\t\t{ \"ball zero one\" }\n}\n\nobject");
         },
         [](const std::string& t) { return line_of(t, "\tconnect\t\t{ \"ball 0_0\", \"ball 0_1\" }"); },
         "no object named \"ball 0_1\""},
        {Diag::triangle_clockwise, "SwappedTriangleVertices",
         [](const std::string& t) {
             return replace_once(
                 t, first_triangle_vertices, "\t\t\tvertex\t{\"ball vx 1_1\"},\n\t\t\tvertex\t{\"ball vx 1_0\"},\n");
         },
         [](const std::string& t) { return line_of(t, "\ttriangle"); }, "clockwise seen from outside"},
        {Diag::edge_same_way, "SwappedVerticesBreakTheEdgeOrientation",
         [](const std::string& t) {
             return replace_once(
                 t, first_triangle_vertices, "\t\t\tvertex\t{\"ball vx 1_1\"},\n\t\t\tvertex\t{\"ball vx 1_0\"},\n");
         },
         // Its neighbour across 1_1-0_0 is the second triangle.
         [](const std::string& t) { return line_of(t, "\ttriangle", 1); },
         "runs the same way here and in the triangle at line"},
        {Diag::block_not_closed_before_block, "UnbalancedBraceInAnObject",
         [](const std::string& t) {
             // The closing brace of the centre object is lost.
             return replace_once(t, "\tname\t\t{ \"ball center\" }\n}\n", "\tname\t\t{ \"ball center\" }\n");
         },
         [](const std::string& t) {
             return line_of(t, "\tname\t\t{ \"ball center\" }") - 4;  // its "object" line
         },
         "object block is not closed"},
        {Diag::unmatched_close, "UnmatchedClosingBrace",
         [](const std::string& t) { return replace_once(t, "dt\t\t\t{ 0.001 }\n", "dt\t\t\t{ 0.001 }\n}\n"); },
         [](const std::string&) { return 3u; }, "'}' without a matching '{'"},
        {Diag::setting_disagrees, "SecondDtDisagrees",
         [](const std::string& t) {
             return replace_once(t, "dt\t\t\t{ 0.001 }\n", "dt\t\t\t{ 0.001 }\ndt { 0.002 }\n");
         },
         [](const std::string&) { return 3u; }, "dt { 0.002 } disagrees with dt { 0.001 } at line 2"},
        {Diag::block_not_closed_at_end, "UnclosedCamera",
         [](const std::string& t) { return t.substr(0, t.size() - 2); },
         [](const std::string& t) { return line_of(t, "camera"); }, "camera block is not closed"},
        {Diag::defined_twice, "DuplicateName",
         [](const std::string& t) {
             return replace_once(
                 t, "\tname\t\t{ \"ball 0_2\" }\n}\n\nobject", "\tname\t\t{ \"ball 0_1\" }\n}\n\nobject");
         },
         [](const std::string& t) { return line_of(t, "\tname\t\t{ \"ball 0_1\" }", 1); },
         "object \"ball 0_1\" is already defined at line"},
        {Diag::axes_parallel, "ParallelYAxis",
         [](const std::string& t) {
             return replace_once(t, "\"ball y axis\" }\n\texpression\t{ vector { 0, 1, 0 } }",
                                 "\"ball y axis\" }\n\texpression\t{ vector { -3, 0, 0 } }");
         },
         [](const std::string& t) { return line_of(t, "vector { -3, 0, 0 }"); }, "is parallel to the x axis"},
        // The sine of the angle between them is 1e-9, as small as it may be.
        replaced(Diag::axes_parallel, "YAxisAtTheLeastAngle", "\"ball y axis\" }\n\texpression\t{ vector { 0, 1, 0 } }",
                 "\"ball y axis\" }\n\texpression\t{ vector { 1, 1e-9, 0 } }", "vector { 1, 1e-9, 0 }",
                 "is parallel to the x axis"),
        {Diag::axis_zero, "ZeroXAxis",
         [](const std::string& t) {
             return replace_once(t, "\texpression\t{ vector { 1, 0, 0 } }", "\texpression\t{ vector { 0, 0, 0 } }");
         },
         [](const std::string& t) { return line_of(t, "{ \"ball x axis\" }") + 1; }, "is a zero vector"},
        {Diag::division_by_zero, "DivisionByZero", [](const std::string& t) { return set_real(t, "width", "1 / 0"); },
         [](const std::string& t) { return line_of(t, "{ 1 / 0 }"); }, "division by zero"},
        {Diag::overflow, "Overflow",
         [](const std::string& t) { return replace_once(t, "mass\t\t{ 10 }", "mass\t\t{ 1E300 * 1E300 }"); },
         [](const std::string& t) { return line_of(t, "1E300 * 1E300"); }, "overflow: the value is too large"},
        replaced(Diag::breaks_rule, "TemplateMassZero", "mass\t\t{ 10 }", "mass\t\t{ 0 }",
                 "the mass of template object \"ball\" is 0; it must be above zero"),
        replaced(Diag::breaks_rule, "TemplateRadiusNegative", "radius\t\t{ 0.2 }", "radius\t\t{ -0.2 }",
                 "the radius of template object \"ball\" is -0.2; it must be zero or more"),
        replaced(Diag::breaks_rule, "TemplateDampNegative", "damp\t\t{ 1E2 }", "damp\t\t{ -1E2 }",
                 "the damp of template object"),
        replaced(
            Diag::breaks_rule, "TemplateKNegative", "k\t\t\t{ 1E5 }", "k\t\t\t{ -1E5 }", "the k of template object"),
        replaced(Diag::breaks_rule, "SpringKNegative", "k\t\t\t{ 1E4 }", "k\t\t\t{ -1E4 }",
                 "the k of template connection \"ball\" is -10000; it must be zero or more"),
        replaced(Diag::breaks_rule, "SpringDampNegative", "damp\t\t{ 5E2 }", "damp\t\t{ -5E2 }",
                 "the damp of template connection"),
        {Diag::breaks_rule, "AirNegative",
         [](const std::string& t) { return replace_once(t, "air\t\t\t{ 0.1 }", "air\t\t\t{ -0.1 }"); },
         [](const std::string&) { return 1u; }, "the air setting is -0.1; it must be zero or more"},
        {Diag::breaks_rule, "DtZero",
         [](const std::string& t) { return replace_once(t, "dt\t\t\t{ 0.001 }", "dt\t\t\t{ 0 }"); },
         [](const std::string&) { return 2u; }, "the dt setting is 0; it must be above zero"},
        {Diag::wrong_type, "TemplateFieldOfTheWrongType",
         // The variable vectors refer to the radius and hear nothing more.
         [](const std::string& t) {
             return replace_once(t, "radius\t\t{ 0.2 }", "radius\t\t{ vector { 0.2, 0, 0 } }");
         },
         [](const std::string& t) { return line_of(t, "radius\t\t{ vector"); },
         "the radius field must be a real, found a vector"},
        {Diag::camera_looks_nowhere, "CameraMountOnItsLookat",
         [](const std::string& t) {
             return replace_once(t, "lookat\t\t{ vector { 0, 0, 0 } }", "lookat\t\t{ vector { 0, 0, 10 } }");
         },
         [](const std::string& t) { return line_of(t, "lookat\t\t{"); }, "the camera mount is the lookat point"},
        {Diag::breaks_rule, "WindowOfNoHeight",
         [](const std::string& t) { return replace_once(t, "window\t\t{ 300, 300 }", "window\t\t{ 300, 0 }"); },
         [](const std::string& t) { return line_of(t, "window\t\t{"); },
         "the window height is 0; it must be above zero"},
        {Diag::basis_left_handed, "LeftHandedBasis",
         [](const std::string& t) {
             return replace_once(t, "constant vector {\"ball x unit\"} x constant vector {\"ball y unit\"}",
                                 "constant vector {\"ball y unit\"} x constant vector {\"ball x unit\"}");
         },
         [](const std::string& t) { return line_of(t, "{\"ball y unit\"} x constant"); },
         "is left-handed: the body is turned inside out"},
        {Diag::expected_block, "UnknownBlockKind",
         [](const std::string& t) { return replace_once(t, "template connection\n", "template spring\n"); },
         [](const std::string& t) { return line_of(t, "template spring"); }, "expected a block or a setting"},
        {Diag::already_joined, "SpringJoinedTwice",
         [](const std::string& t) {
             return replace_once(
                 t, "\tconnect\t\t{ \"ball 0_0\", \"ball 1_1\" }", "\tconnect\t\t{ \"ball 0_1\", \"ball 0_0\" }");
         },
         [](const std::string& t) { return line_of(t, "\tconnect\t\t{ \"ball 0_1\", \"ball 0_0\" }"); },
         "are already joined by the connection at line"},
        {Diag::length_measures_others, "LengthOfOtherMasses",
         [](const std::string& t) {
             return replace_once(t, "\tlength\t\t{ | object{\"ball 0_0\"}.position - object{\"ball 0_1\"}.position | }",
                                 "\tlength\t\t{ | object{\"ball 0_0\"}.position - object{\"ball 0_2\"}.position | }");
         },
         [](const std::string& t) { return line_of(t, "object{\"ball 0_0\"}.position - object{\"ball 0_2\"}"); },
         "not the connected objects"},
        {Diag::joins_itself, "SpringToItself",
         [](const std::string& t) {
             return replace_once(
                 t, "\tconnect\t\t{ \"ball 0_0\", \"ball 0_1\" }", "\tconnect\t\t{ \"ball 0_0\", \"ball 0_0\" }");
         },
         [](const std::string& t) { return line_of(t, "{ \"ball 0_0\", \"ball 0_0\" }"); }, "to itself"},
        {Diag::rest_length_not_positive, "ZeroRestLength",
         [](const std::string& t) {
             // Still names the spring's own two objects, but measures
             // |a - a - b + b| = 0.
             return replace_once(t, "\tlength\t\t{ | object{\"ball 0_0\"}.position - object{\"ball 0_1\"}.position | }",
                                 "\tlength\t\t{ | object{\"ball 0_0\"}.position - object{\"ball 0_0\"}.position - "
                                 "object{\"ball 0_1\"}.position + object{\"ball 0_1\"}.position | }");
         },
         [](const std::string& t) { return line_of(t, "position + object{\"ball 0_1\"}.position | }"); },
         "rest length is not greater than zero"},
        {Diag::depend_not_an_edge, "DependNotAnEdge",
         [](const std::string& t) {
             return replace_once(t, "\t\tdepend\t{ connection{ object{\"ball 1_1\"}, object{\"ball 0_0\"} } }",
                                 "\t\tdepend\t{ connection{ object{\"ball 0_0\"}, object{\"ball 0_1\"} } }");
         },
         [](const std::string& t) {
             return line_of(t, "\tdepend\t{ connection{ object{\"ball 0_0\"}, object{\"ball 0_1\"} } }");
         },
         "not an edge of this triangle"},
        // The same faulty depend 255 lines below its triangle: the first
        // distance a depend's line is not kept as, but in full.
        {Diag::depend_not_an_edge, "Depend255LinesBelowItsTriangle",
         [](const std::string& t) { return depend_below(t, 255); },
         [](const std::string& t) { return line_of(t, faulty_depend); }, "not an edge of this triangle"},
        // The variable vector the vertex meant is now used by nothing.
        {Diag::unresolved_near, "VertexOnMissingVariableVector",
         [](const std::string& t) {
             return replace_once(
                 t, "\t\tmount\t\t{ variable vector{\"ball 0_2\"} }", "\t\tmount\t\t{ variable vector{\"ball 0_7\"} }");
         },
         [](const std::string& t) { return line_of(t, "variable vector{\"ball 0_7\"}"); },
         "no variable vector named \"ball 0_7\""},
        {Diag::cross_needs_vectors, "CrossProductOfAReal",
         [](const std::string& t) {
             return replace_once(t, "constant vector {\"ball x unit\"} x constant vector {\"ball y unit\"}",
                                 "constant vector {\"ball x unit\"} x constant real {\"ball width\"}");
         },
         [](const std::string& t) { return line_of(t, "x constant real {\"ball width\"}"); },
         "the cross product x needs two vectors"},
        {Diag::unresolved_other_kind, "RealConstantUsedAsVector",
         [](const std::string& t) {
             return replace_once(t, "constant vector {\"ball x axis\"} / |", "constant vector {\"ball width\"} / |");
         },
         [](const std::string& t) { return line_of(t, "constant vector {\"ball width\"} / |"); },
         "there is a constant real of that name"},
        {Diag::quoted_name_not_closed, "UnclosedQuote",
         [](const std::string& t) { return replace_once(t, "{ \"ball height\" }", "{ \"ball height }"); },
         [](const std::string& t) { return line_of(t, "\"ball height }"); }, "quoted name is not closed"},
        {Diag::edge_open, "MissingTriangle",
         [](const std::string& t) {
             return remove_block(t, "triangle\n\t{\n\t\ttemplate\t{ \"ball triangle\" "
                                    "}\n\t\tmount\n\t\t{\n\t\t\tvertex\t{\"ball vx end1\"}");
         },
         // The next end1 cap, (end1, 0_1, 0_2), now has the edge end1-0_1 alone.
         [](const std::string& t) { return line_of(t, "vertex\t{\"ball vx end1\"},") - 5; },
         "belongs to this triangle only"},

        // The basis of the body's axes.
        replaced(Diag::basis_not_orthonormal, "UnitsNotOrthonormal",
                 "constant vector {\"ball y ortho x\"} / | constant vector {\"ball y ortho x\"} |",
                 "constant vector {\"ball y ortho x\"} * 2", "{ \"ball z unit\" }", "is not orthonormal", 0, 1),
        replaced(Diag::axis_zero, "ZeroYAxis", "\"ball y axis\" }\n\texpression\t{ vector { 0, 1, 0 } }",
                 "\"ball y axis\" }\n\texpression\t{ vector { 0, 0, 0 } }", "{ \"ball y axis\" }", "is a zero vector",
                 0, 1),

        // The surface as a whole and the triangles one by one.
        {Diag::not_a_sphere, "SurfaceNotASphere",
         [](const std::string& t) {
             return remove_block(t, "triangle\n\t{\n\t\ttemplate\t{ \"ball triangle\" "
                                    "}\n\t\tmount\n\t\t{\n\t\t\tvertex\t{\"ball vx end1\"}");
         },
         [](const std::string& t) { return line_of(t, "\ttriangle"); },
         "the surface this triangle belongs to has V - E + F = 1, not 2"},
        // The cap at end2 from 1_1 moved to stand first: its piece, on
        // vertices of high ids, is joined to the lower vertex 0_0 of the
        // next triangle, which has no face yet. One triangle short, the
        // surface is reported at the cap.
        {Diag::not_a_sphere, "PieceJoinedToANewVertexIsReportedAtItsFirstTriangle",
         [](const std::string& t) {
             const std::string cap = first_triangle_head + "\t\tmount\n\t\t{\n\t\t\tvertex\t{\"ball vx end2\"},\n"
                                                           "\t\t\tvertex\t{\"ball vx 1_1\"}";
             const std::size_t at = t.find(cap);
             const std::string block = t.substr(at, t.find("\n\t}\n", at) + 4 - at);
             std::string out = remove_block(t, cap.substr(1));
             out = replace_once(out, first_triangle_head, block + "\n" + first_triangle_head);
             return remove_block(out, first_triangle_head.substr(1) +
                                          "\t\tmount\n\t\t{\n\t\t\tvertex\t{\"ball vx end2\"},\n"
                                          "\t\t\tvertex\t{\"ball vx 1_0\"}");
         },
         [](const std::string& t) { return line_of(t, "\ttriangle"); },
         "the surface this triangle belongs to has V - E + F = 1, not 2"},
        // Two more faces on 1_0, each with vertices of their own that follow
        // 1_1 and 0_0, whose first vertices the first triangle has: their
        // edges over the spring 1_1-0_0 are two edges, each open, not one.
        {Diag::edge_open, "EdgesOfOtherVerticesOnOneSpring",
         [](const std::string& t) {
             std::string vertices, faces;
             for (const char* copy : {"again", "third"}) {
                 for (const char* mass : {"0_0", "1_1"}) {
                     vertices += "\tvertex\n\t{\n\t\tmount\t\t{ variable vector{\"ball " + std::string(mass) +
                                 "\"} }\n\t\tname\t\t{ \"ball vx " + mass + " " + copy + "\" }\n\t}\n\n";
                 }
                 faces += "\n" + first_triangle_head + "\t\tmount\n\t\t{\n\t\t\tvertex\t{\"ball vx 1_0\"},\n" +
                          "\t\t\tvertex\t{\"ball vx 1_1 " + copy + "\"},\n\t\t\tvertex\t{\"ball vx 0_0 " + copy +
                          "\"}\n\t\t}\n\t\tdepend\t{ connection{ object{\"ball 1_0\"}, object{\"ball 1_1\"} } }\n"
                          "\t\tdepend\t{ connection{ object{\"ball 1_1\"}, object{\"ball 0_0\"} } }\n"
                          "\t\tdepend\t{ connection{ object{\"ball 0_0\"}, object{\"ball 1_0\"} } }\n\t}\n";
             }
             return replace_once(replace_once(t, first_triangle_head, vertices + first_triangle_head), "\n\twindow",
                                 faces + "\n\twindow");
         },
         [](const std::string& t) { return line_of(t, "vertex\t{\"ball vx 1_1 again\"}") - 6; },
         "the edge between vertices \"ball vx 0_0 again\" and \"ball vx 1_1 again\" belongs to this triangle only"},
        // The cap at end1 from 0_1 moved to stand second: it starts a piece
        // of its own, on vertices of higher ids, that a later triangle joins
        // to the first's. One triangle short, the surface is reported at
        // the first triangle of the two pieces.
        {Diag::not_a_sphere, "PiecesJoinedAreReportedAtTheirFirstTriangle",
         [](const std::string& t) {
             const std::string cap = first_triangle_head + "\t\tmount\n\t\t{\n\t\t\tvertex\t{\"ball vx end1\"},\n"
                                                           "\t\t\tvertex\t{\"ball vx 0_1\"}";
             const auto whole_block = [](const std::string& text, const std::string& start) {
                 const std::size_t at = text.find(start);
                 return text.substr(at, text.find("\n\t}\n", at) + 4 - at);
             };
             const std::string block = whole_block(t, cap);
             // From the word on: the block's closing brace has its indentation.
             std::string out = remove_block(t, cap.substr(1));
             const std::string first = whole_block(out, first_triangle_head);
             out = replace_once(out, first, first + "\n" + block);
             return remove_block(out, first_triangle_head.substr(1) +
                                          "\t\tmount\n\t\t{\n\t\t\tvertex\t{\"ball vx end2\"},\n"
                                          "\t\t\tvertex\t{\"ball vx 1_0\"}");
         },
         [](const std::string& t) { return line_of(t, "\ttriangle"); },
         "the surface this triangle belongs to has V - E + F = 1, not 2"},
        {Diag::edge_overused, "EdgeInThreeTriangles",
         [](const std::string& t) { return replace_once(t, "\n\twindow", "\n" + first_triangle(t) + "\n\twindow"); },
         [](const std::string& t) { return line_of(t, "\ttriangle", 12); }, "belongs to 3 triangles, not two"},
        {Diag::triangle_degenerate, "DegenerateTriangle",
         [](const std::string& t) {
             // Mass 1_1 halfway between 1_0 and 0_0: the first triangle's corners are on one line.
             return placed(t, "ball 1_1", "( object{\"ball 1_0\"}.position + object{\"ball 0_0\"}.position ) / 2");
         },
         [](const std::string& t) { return line_of(t, "\ttriangle"); }, "the triangle is degenerate"},
        // Twice its area is 1e-12 times its longest side squared, the least
        // a triangle must have.
        {Diag::triangle_degenerate, "TriangleAtTheLeastArea",
         [](const std::string& t) {
             return first_triangle_at(t, "vector { 2, 0, 0 }", "vector { 3, 0, 0 }", "vector { 2, 1e-12, 0 }");
         },
         [](const std::string& t) { return line_of(t, "\ttriangle"); }, "the triangle is degenerate"},
        // Its plane passes through the centre: it faces neither out nor in.
        {Diag::triangle_clockwise, "TriangleEdgeOnToTheCentre",
         [](const std::string& t) {
             return first_triangle_at(t, "vector { 1, 0, 0 }", "vector { 0, 1, 0 }", "vector { -1, 0, 0 }");
         },
         [](const std::string& t) { return line_of(t, "\ttriangle"); }, "clockwise seen from outside"},
        replaced(Diag::same_vertex_twice, "SameVertexTwice", first_triangle_vertices,
                 "\t\t\tvertex\t{\"ball vx 1_0\"},\n\t\t\tvertex\t{\"ball vx 1_0\"},\n", "\ttriangle",
                 "mounted on the same vertex twice"),
        replaced(Diag::vertices_follow_one_object, "TwoVerticesFollowOneObject",
                 "((object{\"ball 0_1\"}.position - object{\"ball center\"}.position)",
                 "((object{\"ball 0_0\"}.position - object{\"ball center\"}.position)", "\ttriangle",
                 "two vertices of the triangle follow the same object", 1),  // the second has 0_0 and 0_1
        replaced(Diag::edge_without_depend, "DependMissesAnEdge",
                 "\t\tdepend\t{ connection{ object{\"ball 0_0\"}, object{\"ball 1_0\"} } }",
                 "\t\tdepend\t{ connection{ object{\"ball 1_0\"}, object{\"ball 1_1\"} } }", "\ttriangle",
                 "no depend line names the edge between"),
        replaced(Diag::depend_object_twice, "DependNamesOneObjectTwice",
                 "\t\tdepend\t{ connection{ object{\"ball 0_0\"}, object{\"ball 1_0\"} } }",
                 "\t\tdepend\t{ connection{ object{\"ball 0_0\"}, object{\"ball 0_0\"} } }",
                 "object{\"ball 0_0\"}, object{\"ball 0_0\"} } }", "the depend names object \"ball 0_0\" twice"),

        // Definitions and templates.
        written(Diag::used_in_own_definition, "ConstantUsesItself", real_constant("constant real{\"a\"} + 1"), 4,
                "is used in its own definition"),
        replaced(Diag::used_in_own_definition, "TemplateFieldUsesItself", "\tmass\t\t{ 10 }",
                 "\tmass\t\t{ template object{\"ball\"}.mass * 2 }", "template object{\"ball\"}.mass * 2",
                 "the mass field of template object \"ball\" is used in its own"),
        {Diag::template_lacks_field, "TemplateMissingAField",
         [](const std::string& t) {
             return replace_once(replace_once(t, "\tradius\t\t{ 0.2 }\n", ""), "\tmass\t\t{ 10 }",
                                 "\tmass\t\t{ template object{\"ball\"}.radius * 50 }");
         },
         [](const std::string& t) { return line_of(t, "\tname\t\t{ \"ball\" }"); },
         "template object \"ball\" has no radius; line "},
        // The damp, used by the mass alone: its one use is named.
        {Diag::template_lacks_field, "TemplateFieldUsedOnce",
         [](const std::string& t) {
             return replace_once(replace_once(t, "\tdamp\t\t{ 1E2 }\n", ""), "\tmass\t\t{ 10 }",
                                 "\tmass\t\t{ template object{\"ball\"}.damp / 10 }");
         },
         [](const std::string& t) { return line_of(t, "\tname\t\t{ \"ball\" }"); },
         "template object \"ball\" has no damp; line 83 uses it: give the template a damp field"},
        // Every variable vector uses the radius too: one error at the
        // template, with the first use and the count of the others.
        {Diag::template_lacks_field, "TemplateFieldUsedButNotGiven",
         [](const std::string& t) { return replace_once(t, "\tradius\t\t{ 0.2 }\n", ""); },
         [](const std::string& t) { return line_of(t, "\tname\t\t{ \"ball\" }"); },
         "template object \"ball\" has no radius; line "},
        replaced(Diag::breaks_rule, "ObjectOwnMassNotPositive", "\tname\t\t{ \"ball 0_0\" }",
                 "\tmass { -5 }\n\tname\t\t{ \"ball 0_0\" }", "\tmass { -5 }",
                 "the mass of object \"ball 0_0\" is -5; it must be above zero"),
        replaced(Diag::breaks_rule, "ObjectOwnRadiusNegative", "\tname\t\t{ \"ball 0_1\" }",
                 "\tradius { -1 }\n\tname\t\t{ \"ball 0_1\" }", "\tradius { -1 }",
                 "the radius of object \"ball 0_1\" is -1; it must be zero or more"),
        replaced(Diag::breaks_rule, "ConnectionOwnStiffnessNegative", spring_0_0_to_0_1,
                 spring_0_0_to_0_1 + "\n\tk { -1 }", "\tk { -1 }",
                 "the k of connection \"ball 0_0->0_1\" is -1; it must be zero or more"),
        replaced(Diag::breaks_rule, "ConnectionOwnDampingNegative", spring_0_0_to_0_1,
                 spring_0_0_to_0_1 + "\n\tdamp { -2 }", "\tdamp { -2 }",
                 "the damp of connection \"ball 0_0->0_1\" is -2; it must be zero or more"),
        written(Diag::overflow, "ProductTooLarge", real_constant("1e300 * 1e300"), 4, "too large to represent"),
        written(Diag::block_lacks_field, "ConstantWithoutExpression", "constant real\n{\n\tname { \"a\" }\n}\n", 1,
                "constant real block has no expression"),
        written(Diag::block_lacks_field, "ConstantWithoutName", "constant real\n{\n\texpression { 1 }\n}\n", 1,
                "constant real block has no name"),

        // The size of the body, beyond what doubles can measure.
        {Diag::body_too_large, "BodyTooLarge", [](const std::string& t) { return sized(t, "1e150"); },
         [](const std::string& t) { return line_of(t, "{ \"ball width\" }") + 1; },
         "constant real \"ball width\" is 1e+150, which makes the body 2e+150 across: its area and volume overflow"},
        // No constant within a factor of ten of the size: the mass farthest
        // out is named, the first of two as far.
        {Diag::body_too_large, "BodyTooLargeByItsMasses",
         [](const std::string& t) {
             return placed(placed(t, "ball 0_0", "vector { 1e100, 0, 0 }"), "ball 1_0", "vector { -1e100, 0, 0 }");
         },
         [](const std::string& t) { return line_of(t, "vector { 1e100, 0, 0 }") - 3; },  // its "object" line
         "object \"ball 0_0\" is at 1e+100, which makes the body 2e+100 across"},
        // The same with more objects, of places unknown, so that their names
        // fill the blocks of the objects' table exactly: the search for the
        // farthest stops at the last.
        {Diag::body_too_large, "BodyTooLargeByItsMassesOfWholeBlocks",
         [](const std::string& t) {
             std::string more;
             // After the 9 objects of the body.
             for (std::size_t k = 9; k < language::BlockVector<check::Line>::block_size; ++k) {
                 more += "object\n{\n\ttemplate\t{ \"ball\" }\n\tposition { constant vector{\"nowhere\"} "
                         "}\n\tname\t\t{ \"more " +
                         std::to_string(k) + "\" }\n}\n\n";
             }
             return replace_once(
                 placed(placed(t, "ball 0_0", "vector { 1e100, 0, 0 }"), "ball 1_0", "vector { -1e100, 0, 0 }"),
                 "camera\n{", more + "camera\n{");
         },
         [](const std::string& t) { return line_of(t, "vector { 1e100, 0, 0 }") - 3; },
         "object \"ball 0_0\" is at 1e+100, which makes the body 2e+100 across"},
        // Long beside its thickness: its triangles are flat for that alone.
        {Diag::body_too_thin, "BodyTooLongForItsThickness",
         [](const std::string& t) { return replace_once(t, ball_width, "{ \"ball width\" }\n\texpression\t{ 1e59 }"); },
         [](const std::string& t) { return line_of(t, "{ \"ball width\" }") + 1; },
         "constant real \"ball width\" is 1e+59, which makes the body 1.29904e+59 long and 1.5 thick: its triangles "
         "are "
         "too flat to tell from lines; keep it at most 1.5e+09 long"},
        {Diag::body_too_small, "BodyTooSmall", [](const std::string& t) { return sized(t, "1e-100"); },
         [](const std::string& t) { return line_of(t, "{ \"ball width\" }") + 1; },
         "constant real \"ball width\" is 1e-100, which makes the body 2e-100 across: its area and volume underflow"},

        // Blocks and fields.
        written(Diag::field_twice, "FieldGivenTwice",
                "constant real\n{\n\tname { \"a\" }\n\tname { \"b\" }\n\texpression { 1 }\n}\n", 4,
                "field 'name' is given twice"),
        written(Diag::unknown_field, "UnknownField",
                "constant real\n{\n\tname { \"a\" }\n\tcolour { 1 }\n\texpression { 1 }\n}\n", 4,
                "unknown field 'colour' in a constant real block"),
        // A second unknown field is unknown too, not the first one again.
        written(Diag::unknown_field, "SecondUnknownField",
                "constant real\n{\n\tname { \"a\" }\n\tcolour { 1 }\n\tshade { 1 }\n\texpression { 1 }\n}\n", 5,
                "unknown field 'shade' in a constant real block"),
        written(Diag::unknown_setting, "UnknownSetting", "spring { 1 }\n", 1, "unknown block kind or setting 'spring'"),
        written(
            Diag::setting_not_closed, "SettingNotClosed", "air { 1 2 }\n", 1, "expected '}' to close the air setting"),
        written(Diag::wrong_type, "SettingOfTheWrongType", "air { vector { 1, 2, 3 } }\n", 1,
                "the air setting must be a real, found a vector"),
        written(Diag::block_not_closed_at_end, "BlockEndsWithTheDocument", "constant real\n{\n\tname { \"a\" }\n", 1,
                "constant real block is not closed: the document ends before its '}'"),
        written(Diag::expected_field_value, "FieldWithoutBrace", "constant real\n{\n\tname \"a\"\n}\n", 3,
                "expected '{' after field 'name'"),
        written(Diag::field_not_closed, "FieldNotClosed",
                "constant real\n{\n\tname { \"a\" \"b\" }\n\texpression { 1 }\n}\n", 3,
                "expected '}' to close field 'name'"),
        written(Diag::expected_field, "NoFieldName", "constant real\n{\n\t5\n}\n", 3,
                "expected a field name or '}' in the constant real block"),
        written(Diag::expected_quoted_name, "NameNotQuoted", "constant real\n{\n\tname { 5 }\n}\n", 3,
                "expected a quoted name, found a number"),

        // Expressions.
        written(Diag::this_outside_object, "ThisOutsideAnObject", "air { object{this}.position.x }\n", 1,
                "object{this} is used outside an object block"),
        written(Diag::truth_in_arithmetic, "ArithmeticOnATruth", "air { true + 1 }\n", 1,
                "a truth value cannot take part in arithmetic"),
        written(Diag::divide_by_vector, "DivisionByAVector", "air { 1 / vector { 1, 2, 3 } }\n", 1,
                "cannot divide by a vector"),
        written(Diag::truth_negated, "NegatedTruth", "air { -true }\n", 1, "a truth value cannot be negated"),
        written(Diag::component_of_non_vector, "ComponentOfAReal", "air { (1).x }\n", 1,
                "a component is selected from a real"),
        written(Diag::expected_component, "UnknownComponent", "air { vector { 1, 2, 3 }.w }\n", 1,
                "expected x, y or z after '.'"),
        written(Diag::truth_has_no_length, "LengthOfATruth", "air { |true| }\n", 1, "a truth value has no length"),
        written(Diag::vector_component_not_real, "TruthAsAComponent", "air { vector { true, 1, 2 }.x }\n", 1,
                "a vector component must be a real"),
        written(Diag::expected_value, "MissingValue", "air { * }\n", 1, "expected a value, found '*'"),
        written(Diag::expected_quoted_name, "ReferenceNotQuoted", "air { constant real{5} }\n", 1,
                "expected a quoted name, found a number"),
        written(Diag::expected_constant_kind, "UnknownConstantKind", "air { constant colour{\"a\"} }\n", 1,
                "expected vector or real after constant"),
        written(Diag::expected_position, "UnknownObjectField", "air { object{\"a\"}.speed.x }\n", 1,
                "expected position after object{...}."),
        written(Diag::expected_template_object, "UnknownTemplateKind", "air { template colour{\"a\"}.mass }\n", 1,
                "expected object after template"),
        written(Diag::expected_template_field, "UnknownTemplateField", "air { template object{\"a\"}.colour }\n", 1,
                "expected a template field"),

        // Numbers and characters.
        written(Diag::exponent_without_digits, "ExponentWithoutDigits", "air { 1e }\n", 1,
                "number has an exponent without digits"),
        written(Diag::number_runs_into_word, "NumberRunsIntoAWord", "air { 12abc }\n", 1, "number runs into a word"),
        written(Diag::number_too_large, "NumberTooLarge", "air { 1e999 }\n", 1,
                "number 1e999 is beyond 1.8e+308, the largest a double holds: write a smaller one"),
        written(Diag::number_too_small, "NumberTooSmall", "air { 2.5e-999 }\n", 1,
                "number 2.5e-999 is below 4.9e-324, the least a double holds above zero: write 0 or a larger one"),
        written(
            Diag::number_too_long, "NumberTooLong", "air { " + std::string(401, '1') + " }\n", 1, "number is too long"),
        written(Diag::unexpected_character, "UnexpectedCharacter", "air { 1 }\n@\n", 2, "unexpected character '@'"),
        written(Diag::unexpected_byte, "UnexpectedByte", "air { 1 }\n\x01\n", 2, "unexpected byte 0x01"),
        written(Diag::unexpected_bytes, "RunOfUnexpectedBytes", "air { 1 }\n@\x01$ @\n", 2,
                "3 unexpected bytes in a row, the first '@'"),

        // Mounts, connections and positions.
        replaced(Diag::expected_mount_vector, "VertexMountNotAVariableVector",
                 "\t\tmount\t\t{ variable vector{\"ball 0_2\"} }", "\t\tmount\t\t{ vector{\"ball 0_2\"} }",
                 "\t\tmount\t\t{ vector{\"ball 0_2\"} }", "expected variable vector{...} in the mount"),
        replaced(Diag::expected_vector_after_variable, "VertexMountWithoutVector",
                 "\t\tmount\t\t{ variable vector{\"ball 0_2\"} }", "\t\tmount\t\t{ variable constant{\"ball 0_2\"} }",
                 "variable constant{", "expected vector after variable"),
        replaced(Diag::expected_mount_vertex, "TriangleMountNotAVertex", first_triangle_vertices,
                 "\t\t\tpoint\t{\"ball vx 1_0\"},\n\t\t\tvertex\t{\"ball vx 1_1\"},\n", "\t\t\tpoint\t{",
                 "expected vertex{...} in the mount"),
        replaced(Diag::expected, "ConnectWithoutComma", "\tconnect\t\t{ \"ball 0_0\", \"ball 0_1\" }",
                 "\tconnect\t\t{ \"ball 0_0\" \"ball 0_1\" }", "{ \"ball 0_0\" \"ball 0_1\" }",
                 "expected ',' between the two objects"),
        replaced(Diag::block_lacks_field, "VertexWithoutName", "\t\tname\t\t{ \"ball vx end2\" }\n", "",
                 "mount\t\t{ variable vector{\"ball end2\"} }", "vertex block has no name", 0, -2),
        replaced(Diag::position_without_place, "PositionAddsARealToAVector",
                 "\tposition {\tconstant vector{\"ball position\"} + vector {", "\tposition {\t1 + vector {",
                 "\tposition {\t1 + vector {", "adds a real to a vector and has no place"),
        {Diag::triangle_joins_bodies, "TriangleJoinsTwoBodies",
         [](const std::string& t) {
             // The mass "ball 1_1" made the only one of a second body, "rock".
             const std::string rock = "template object\n{\n\tmass\t\t{ 10 }\n\tradius\t\t{ 0.2 }\n\tdamp\t\t{ 1E2 }\n"
                                      "\tk\t\t\t{ 1E5 }\n\ttolerance\t{ 0.1 }\n\tname\t\t{ \"rock\" }\n}\n\n";
             const std::string before_1_1 = "\tname\t\t{ \"ball 1_0\" }\n}\n\nobject\n{\n\ttemplate\t{ \"";
             return replace_once(replace_once(t, "template connection\n", rock + "template connection\n"),
                                 before_1_1 + "ball\" }", before_1_1 + "rock\" }");
         },
         [](const std::string& t) {
             return static_cast<std::uint32_t>(
                 std::count(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(t.find(first_triangle_head)), '\n') + 1);
         },
         "the triangle joins the bodies \"ball\" and \"rock\": vertex \"ball vx 1_1\" is on the second"},
        {Diag::used_in_own_definition, "TemplateFieldsUseEachOther",
         [](const std::string& t) {
             return replace_once(replace_once(t, "\tmass\t\t{ 10 }", "\tmass\t\t{ template object{\"ball\"}.radius }"),
                                 "\tradius\t\t{ 0.2 }", "\tradius\t\t{ template object{\"ball\"}.mass }");
         },
         [](const std::string& t) { return line_of(t, "\tradius\t\t{ template object{\"ball\"}.mass }"); },
         "is used in its own definition"},

        // Blocks short of a field they need, and fields of the wrong shape.
        replaced(Diag::expected_depend_connection, "DependWithoutConnection", first_depend,
                 "\t\tdepend\t{ link{ object{\"ball 1_0\"}, object{\"ball 1_1\"} } }",
                 "expected connection{...} in the depend field"),
        replaced(Diag::expected_depend_object, "DependWithoutObject", first_depend,
                 "\t\tdepend\t{ connection{ mass{\"ball 1_0\"}, object{\"ball 1_1\"} } }",
                 "expected object{...} in the depend field"),
        replaced(Diag::block_lacks_field, "ObjectWithoutPosition",
                 "\tposition {\tconstant vector{\"ball position\"} }\n", "", "\tname\t\t{ \"ball center\" }",
                 "object block has no position", 0, -3),
        replaced(Diag::block_lacks_field, "ConnectionWithoutConnect", "\tconnect\t\t{ \"ball 0_0\", \"ball 0_1\" }\n",
                 "", "\tlength\t\t{ | object{\"ball 0_0\"}.position - object{\"ball 0_1\"}.position | }",
                 "connection block has no connect field", 0, -3),
        replaced(Diag::block_lacks_field, "ConnectionWithoutLength",
                 "\tlength\t\t{ | object{\"ball 0_0\"}.position - object{\"ball 0_1\"}.position | }\n", "",
                 "\tconnect\t\t{ \"ball 0_0\", \"ball 0_1\" }", "connection block has no length", 0, -3),
        replaced(Diag::defined_twice, "SpringNamedAfterAnotherPair", "\tname\t\t{ \"ball 0_0->1_1\" }",
                 "\tname\t\t{ \"ball 0_0->0_1\" }", "\tname\t\t{ \"ball 0_0->0_1\" }",
                 "connection \"ball 0_0->0_1\" is already defined at line", 1),
        {Diag::defined_twice, "SpringGivenTwice",
         [](const std::string& t) {
             const std::size_t at = t.find(spring_0_0_to_0_1);
             const std::size_t end = t.find("}\n\n", at) + 3;
             std::string out = t;
             out.insert(end, t.substr(at, end - at));
             return out;
         },
         [](const std::string& t) { return line_of(t, "\tname\t\t{ \"ball 0_0->0_1\" }", 1); },
         "connection \"ball 0_0->0_1\" is already defined at line"},
        replaced(Diag::block_lacks_field, "VariableVectorWithoutFunction", first_function, "",
                 "\t\tname\t\t{ \"ball 0_0\" }", "variable vector block has no function", 0, -2),
        replaced(Diag::follows_nothing, "FunctionFollowsNoObject", first_function,
                 "\t\tfunction\n\t\t{\n\t\t\tvector { 0, 0, 0 }\n\t\t}\n", "\t\t\tvector { 0, 0, 0 }",
                 "cannot tell which object the variable vector follows"),
        replaced(Diag::block_lacks_field, "VertexWithoutMount", "\t\tmount\t\t{ variable vector{\"ball 0_0\"} }\n", "",
                 "\t\tname\t\t{ \"ball vx 0_0\" }", "vertex block has no mount", 0, -2),
        replaced(Diag::block_lacks_field, "TriangleWithoutMount", first_triangle_mount, "", "\ttriangle",
                 "triangle block has no mount"),
        replaced(Diag::triangle_vertex_count, "TriangleOfTwoVertices", first_triangle_mount,
                 "\t\tmount\n\t\t{\n\t\t\tvertex\t{\"ball vx 1_0\"},\n\t\t\tvertex\t{\"ball vx 1_1\"}\n\t\t}\n",
                 "\t\tmount", "a triangle is mounted on three vertices, not 2", 8),
        replaced(Diag::triangle_depend_count, "TriangleOfTwoDepends", first_depend + "\n", "", "\ttriangle",
                 "a triangle has one depend line for each of its three edges, not 2"),

        // Expressions that cannot be read.
        replaced(Diag::expected, "VectorWithoutComma", "\texpression\t{ vector { 1, 0, 0 } }",
                 "\texpression\t{ vector { 1, 0 0 } }", "expected ',' between vector components, found a number"),
        written(Diag::expression_too_long, "ExpressionTooLong", "air { 0" + repeat(" + 0", 500000) + " }\n", 1,
                "expression is too long"),
        written(Diag::nested_too_deeply, "ExpressionNestedTooDeeply",
                "air { " + repeat("(", 160) + "1" + repeat(")", 160) + " }\n", 1, "expression is nested too deeply"),
        written(Diag::expected_value, "WordThatIsNoValue", "air { foo }\n", 1, "expected a value, found 'foo'"),
        // Tokens beyond the longest the reader keeps (4 MiB).
        written(
            Diag::word_too_long, "WordTooLong", "air { " + repeat("a", (1 << 22) + 1) + " }\n", 1, "word is too long"),
        written(Diag::quoted_name_too_long, "QuotedNameTooLong",
                "constant real\n{\n\tname { \"" + repeat("a", (1 << 22) + 1) + "\" }\n\texpression { 1 }\n}\n", 3,
                "quoted name is too long"),
        // A misspelt definition is one error, at the first use of the name
        // it lost, naming the definition that nothing uses now.
        {Diag::unresolved_near, "MisspeltDefinition",
         [](const std::string& t) { return replace_once(t, "{ \"ball width\" }", "{ \"ball widht\" }"); },
         [](const std::string& t) { return line_of(t, "constant real{\"ball width\"}"); },
         "no constant real named \"ball width\" (and 23 more references); line 29 defines \"ball widht\": rename one "
         "of them"},
        {Diag::semi_axis_zero, "ZeroDepth", [](const std::string& t) { return set_real(t, "depth", "0"); },
         [](const std::string& t) { return line_of(t, "{ \"ball depth\" }") + 1; },
         "the depth \"ball depth\" is zero: the body is flat"},
        {Diag::semi_axes_negative, "NegativeWidth", [](const std::string& t) { return set_real(t, "width", "-1"); },
         [](const std::string& t) { return line_of(t, "{ \"ball width\" }") + 1; },
         "the width \"ball width\" is -1: the body is turned inside out"},
        {Diag::semi_axes_negative, "AllThreeNegative",
         [](const std::string& t) {
             return set_real(set_real(set_real(t, "width", "-1"), "height", "-2"), "depth", "-3");
         },
         [](const std::string& t) { return line_of(t, "{ \"ball width\" }") + 1; },
         "the width \"ball width\" is -1, and so are the other two semi-axes: the body is turned inside out"},
        {Diag::no_triangles, "NoCamera", [](const std::string& t) { return t.substr(0, t.find("camera\n{")); },
         // At the end of the document, after its last line.
         [](const std::string& t) { return static_cast<std::uint32_t>(std::count(t.begin(), t.end(), '\n')) + 1; },
         "the document has no triangles"},
        {Diag::body_without_triangles, "SecondBodyWithoutCamera",
         [](const std::string& t) {
             const std::string moon = generate(2, 3, "moon");
             return t + moon.substr(0, moon.find("camera\n{"));
         },
         [](const std::string& t) { return line_of(t, "\ttemplate\t{ \"moon\" }") - 2; },
         "the body \"moon\" has no triangles"},
        // A dt longer than the longest stable step makes the body unstable.
        {Diag::dt_too_long, "TimeStepTooLong",
         [](const std::string& t) { return replace_once(t, "dt\t\t\t{ 0.001 }", "dt\t\t\t{ 0.1 }"); },
         [](const std::string&) { return 2u; }, "dt 0.1 is longer than the longest stable step 0.00"},
        {Diag::step_below_double, "StepBelowADouble",
         [](const std::string& t) { return replace_once(t, "\tmass\t\t{ 10 }", "\tmass\t\t{ 1e-306 }"); },
         [](const std::string&) { return 2u; }, "the longest stable step, below 2.22507e-308,"},
    };
}

// The diagnostics the merge gives, on the documents it is given: its
// stderr says them in the same form.
struct MergeProblem {
    Diag id;
    const char* name;
    std::string second;   // the document merged after the sound "ball" one
    std::string message;  // its diagnostic, whole, on the second document
};

std::vector<MergeProblem> merge_problems()
{
    const std::string ball = generate(2, 3);
    return {
        {Diag::names_shared, "SamePrefixTwice", ball,
         "second:13: error: constant vector \"ball x axis\" is already defined at first:13, and 68 more names of this "
         "document are defined there too: give the bodies of the two documents different prefixes"},
        {Diag::documents_disagree, "OtherTimeStep",
         replace_once(generate(2, 3, "moon"), "dt\t\t\t{ 0.001 }", "dt\t\t\t{ 0.002 }"),
         "second:2: error: dt { 0.002 } disagrees with dt { 0.001 } at first:2: give every document the same dt"},
        // Quoted as written, not as the numbers' shortest spelling.
        {Diag::documents_disagree, "OtherTimeStepAsWritten",
         replace_once(generate(2, 3, "moon"), "dt\t\t\t{ 0.001 }", "# the step\ndt\t{  0.0005*3\t}"),
         "second:3: error: dt { 0.0005*3 } disagrees with dt { 0.001 } at first:2: give every document the same dt"},
        {Diag::document_without_body, "SettingsAlone", "air\t\t\t{ 0.1 }\ndt\t\t\t{ 0.001 }\n",
         "second:1: error: the document holds no body: it defines no mass (no object block); give the merge "
         "documents that each hold a body, as ellipsoid-gen writes them"},
    };
}

void PrintTo(const MergeProblem& p, std::ostream* os)
{
    *os << p.name;
}

class MergeProblemKind : public ::testing::TestWithParam<MergeProblem> {};

TEST_P(MergeProblemKind, IsReportedAndTheMergeRefused)
{
    const MergeProblem& p = GetParam();
    // The documents by short names, in a folder of their own, as the messages name them.
    const std::filesystem::path folder = temp_path(std::string("merge_") + p.name);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "first", std::ios::binary) << generate(2, 3);
    std::ofstream(folder / "second", std::ios::binary) << p.second;
    const RunResult r = run("cd '" + folder.string() + "' && " + std::string(ELLIPSOID_MERGE_PATH) + " first second");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find(p.message + "\n"), std::string::npos) << r.err;
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Merge, MergeProblemKind, ::testing::ValuesIn(merge_problems()), [](const auto& info) {
    return std::string(language::row_of(info.param.id).id) + "_" + info.param.name;
});

// Settings agree by their values, however they are written: the merge
// takes a dt of arithmetic on numbers at the number it comes to, as the
// checker does; a value that is no such arithmetic agrees by its tokens.
TEST(MergeSettings, AgreeWhenTheirValuesAreEqual)
{
    struct Case {
        const char* dt;
        bool agrees;
    };
    const Case cases[] = {
        {"1e-3", true},
        {"0.0005*2", true},
        {"( 0.002 ) / 2", true},
        {"-(-0.001)", true},
        {"0.0005 * 3", false},
        {"0.001 / 0", false},
        {"constant real{\"ball width\"} * 0.001", false},
    };
    const std::filesystem::path folder = temp_path("merge_settings_agree");
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "first", std::ios::binary) << generate(2, 3);
    const std::string moon = generate(2, 3, "moon");
    for (const Case& c : cases) {
        std::ofstream(folder / "second", std::ios::binary)
            << replace_once(moon, "dt\t\t\t{ 0.001 }", std::string("dt\t\t\t{ ") + c.dt + " }");
        const RunResult r =
            run("cd '" + folder.string() + "' && " + std::string(ELLIPSOID_MERGE_PATH) + " first second");
        EXPECT_EQ(r.status == 0, c.agrees) << c.dt << ": " << r.err;
        EXPECT_EQ(r.err.find("disagrees") == std::string::npos, c.agrees) << c.dt << ": " << r.err;
    }
    std::filesystem::remove_all(folder);
}

// The diagnostics ellipsoid-set gives about a document, on the scene of a
// "ball" and a "moon" and the arguments given: its stderr says them in the
// same form.
struct SetProblem {
    Diag id;
    const char* name;
    std::string arguments;
    std::string message;  // its diagnostic, whole
};

std::vector<SetProblem> set_problems()
{
    return {
        {Diag::rename_taken, "RenameToAnotherBody", "--rename ball:moon",
         "scene:596: error: template object \"moon\" is a body of the document already: renaming \"ball\" to "
         "\"moon\" would give two bodies one prefix; choose another name"},
    };
}

void PrintTo(const SetProblem& p, std::ostream* os)
{
    *os << p.name;
}

class SetProblemKind : public ::testing::TestWithParam<SetProblem> {};

TEST_P(SetProblemKind, IsReportedAndNothingWritten)
{
    const SetProblem& p = GetParam();
    const std::filesystem::path folder = temp_path(std::string("set_") + p.name);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "ball", std::ios::binary) << generate(2, 3);
    std::ofstream(folder / "moon", std::ios::binary) << generate(2, 3, "moon");
    const std::string in = "cd '" + folder.string() + "' && ";
    // In a group, so that the scene is the merge's standard output.
    ASSERT_EQ(run(in + "{ " + std::string(ELLIPSOID_MERGE_PATH) + " ball moon > scene; }").status, 0);
    const RunResult r = run(in + std::string(ELLIPSOID_SET_PATH) + " scene " + p.arguments);
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find(p.message + "\n"), std::string::npos) << r.err;
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Set, SetProblemKind, ::testing::ValuesIn(set_problems()), [](const auto& info) {
    return std::string(language::row_of(info.param.id).id) + "_" + info.param.name;
});

// The text of the 1-based line `line`, without its line feed.
std::string text_of_line(const std::string& t, std::uint32_t line)
{
    std::size_t at = 0;
    for (std::uint32_t l = 1; l < line && at != std::string::npos; ++l) {
        at = t.find('\n', at);
        at = at == std::string::npos ? at : at + 1;
    }
    return at == std::string::npos ? std::string() : t.substr(at, t.find('\n', at) - at);
}

// The diagnostics of the motion, which --simulate runs: the command's
// standard error says them, on the document simulated for `time`.
struct SimulateProblem {
    Diag id;
    const char* name;
    std::function<std::string()> document;
    double time;
    // Whether the line the diagnostic is reported on is the one it must be,
    // in the document.
    std::function<bool(const std::string&, std::uint32_t)> at;
    std::string message;  // a piece of it
};

std::vector<SimulateProblem> simulate_problems()
{
    return {
        // Every spring of a rest length near 0: the body falls together,
        // at a dt a twentieth under the step of its start.
        {Diag::motion_unbounded, "BodyFallingTogether",
         [] {
             const std::string t = every_length(generate(8, 16), [](int) { return "0.001 + 0 * "; });
             return with_dt(t, 0.95 * longest_step(t));
         },
         1.0, [](const std::string& t, std::uint32_t line) { return line == line_of(t, "\tname\t\t{ \"ball\" }"); },
         "error: the motion of body \"ball\" grows without bound: at t "},
        {Diag::surface_turns_over, "SurfaceFoldsAsTheSpringsLetGo", [] { return folding_body(); }, 0.1,
         // The first triangle turned over, which only the motion tells.
         [](const std::string& t, std::uint32_t line) { return text_of_line(t, line) == "\ttriangle"; },
         "warning: the surface of body \"ball\" turns over as it moves: this triangle faces inward at t "},
    };
}

void PrintTo(const SimulateProblem& p, std::ostream* os)
{
    *os << p.name;
}

class SimulateProblemKind : public ::testing::TestWithParam<SimulateProblem> {};

TEST_P(SimulateProblemKind, IsReportedOnItsLine)
{
    const SimulateProblem& p = GetParam();
    const ScratchFolder folder(std::string("simulate_") + p.name);
    const std::string document = p.document();
    folder.write("doc", document);
    const RunResult r = run("cd '" + folder.path() + "' && " + std::string(ELLIPSOID_CHECK_PATH) +
                            " --simulate=" + exact_text(p.time) + " doc");
    const bool error = language::row_of(p.id).severity == language::Severity::error;
    EXPECT_EQ(r.status, error ? 1 : 0) << r.err;
    const std::size_t at = r.err.find(p.message);
    ASSERT_NE(at, std::string::npos) << r.err;
    const std::size_t start = r.err.rfind('\n', at) == std::string::npos ? 0 : r.err.rfind('\n', at) + 1;
    const std::string head = r.err.substr(start, at - start);
    ASSERT_EQ(head.rfind("doc:", 0), 0u) << r.err;
    ASSERT_EQ(head.substr(head.size() - 2), ": ") << r.err;
    const auto line = static_cast<std::uint32_t>(std::stoul(head.substr(4, head.size() - 6)));
    EXPECT_TRUE(p.at(document, line)) << "line " << line << ": " << r.err;
    // Without --simulate the document gives no such diagnostic.
    const RunResult still = run("cd '" + folder.path() + "' && " + std::string(ELLIPSOID_CHECK_PATH) + " doc");
    EXPECT_EQ(still.err.find(p.message), std::string::npos) << still.err;
}

INSTANTIATE_TEST_SUITE_P(Simulate, SimulateProblemKind, ::testing::ValuesIn(simulate_problems()), [](const auto& info) {
    return std::string(language::row_of(info.param.id).id) + "_" + info.param.name;
});

void PrintTo(const Problem& p, std::ostream* os)
{
    *os << p.name;
}

// The triangles checked as they arrive, their records not kept (as the
// program checks a document it exports nothing of), tell what checking
// them from their records at the end told.
void expect_same_as_arriving(const std::string& text, const Checked& kept)
{
    EXPECT_EQ(told(check_text(text, "doc", {.keep_triangles = false})), told(kept));
}

class ProblemKind : public ::testing::TestWithParam<Problem> {};

// A body out of proportion is one error at the constant that makes it so,
// not one a flat triangle, whichever way triangles are checked; one within
// proportion, or out of it without a flat triangle, is sound.
TEST(BodyProportions, AreOneErrorAtTheConstant)
{
    struct Case {
        const char* width;
        const char* message;  // of the one error, or empty: sound
    };
    const Case cases[] = {
        {"1e59", "constant real \"ball width\" is 1e+59, which makes the body 1.90211e+59 long and 1.64728 thick: "
                 "its triangles are too flat to tell from lines; keep it at most 1.64727e+09 long"},
        {"1e12", "constant real \"ball width\" is 1e+12, which makes the body 1.90211e+12 long"},
        {"1e-15", "constant real \"ball width\" is 1e-15, which makes the body 2 long and 1.90211e-15 thick: its "
                  "triangles are too flat to tell from lines; keep it at least 2e-09 thick"},
        {"1e-100", "constant real \"ball width\" is 1e-100, which makes the body 2 long and 1.90211e-100 thick"},
        {"8e8", ""},
        {"1e-10", ""},
    };
    const std::string sound = generate(4, 6);
    for (const Case& c : cases) {
        const std::string text =
            replace_once(sound, ball_width, std::string("{ \"ball width\" }\n\texpression\t{ ") + c.width + " }");
        const Checked kept = check_text(text);
        const std::string message = c.message;
        EXPECT_EQ(kept.problems, message.empty() ? 0u : 1u) << c.width << ": " << first_diagnostic(kept);
        if (!message.empty()) {
            EXPECT_TRUE(reports(kept, line_of(text, "{ \"ball width\" }") + 1, message))
                << c.width << ": " << first_diagnostic(kept);
            EXPECT_NE(kept.summary.find("surface: not measured"), std::string::npos) << kept.summary;
        }
        expect_same_as_arriving(text, kept);
    }
}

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
    EXPECT_EQ(reported_id(c, line, p.message), p.id) << "expected " << language::row_of(p.id).id;
    EXPECT_TRUE(reports(c, line, p.message))
        << "expected on line " << line << ": " << p.message << "\nfirst diagnostics:\n"
        << (!c.diagnostics.empty() ? c.diagnostics[0] : "") << "\n"
        << (c.diagnostics.size() > 1 ? c.diagnostics[1] : "") << "\n"
        << (c.diagnostics.size() > 2 ? c.diagnostics[2] : "");
    EXPECT_NE(c.summary.find("doc: "), std::string::npos);
    EXPECT_EQ(c.summary.find("doc: sound"), std::string::npos);
    expect_same_as_arriving(faulty, c);
}

// A row is named by the diagnostic it gives, then by its own name.
std::string row_name(const Problem& p)
{
    return std::string(language::row_of(p.id).id) + "_" + p.name;
}

INSTANTIATE_TEST_SUITE_P(Edits, ProblemKind, ::testing::ValuesIn(problems()),
                         [](const auto& info) { return row_name(info.param); });

// A number that cannot be read, or a value that runs on past its end, is
// one error, not a 0 judged after it as if it were given.
TEST(ProblemRecovery, NoValueIsMadeUpForOneThatCannotBeRead)
{
    struct Case {
        std::string dt;
        Diag id;
    };
    // A number beyond a double that cannot be read for its exponent or its
    // letters is one error too, not also too large (nor, for a minus sign
    // after its 'e', too small).
    const std::string beyond(320, '9');
    for (const Case& c :
         {Case{"1e400", Diag::number_too_large}, Case{"0,001", Diag::setting_not_closed},
          Case{"1e", Diag::exponent_without_digits}, Case{"1x", Diag::number_runs_into_word},
          Case{beyond + "e", Diag::exponent_without_digits}, Case{beyond + "e-", Diag::exponent_without_digits},
          Case{beyond + "x", Diag::number_runs_into_word}}) {
        const std::string t =
            replace_once(generate(2, 3), "dt\t\t\t{ 0.001 }", std::string("dt\t\t\t{ ") + c.dt + " }");
        Checked checked = check_text(t);
        ASSERT_EQ(checked.records.size(), 1u) << c.dt << ": " << checked.records.back().text;
        EXPECT_EQ(checked.records.front().id, c.id) << c.dt << ": " << checked.records.front().text;
        EXPECT_NE(checked.summary.find("time step: dt unknown,"), std::string::npos) << c.dt << "\n" << checked.summary;
    }
}

// A number that cannot be read inside a longer expression is one error:
// the rest of the expression is read as written, braces and references
// included, and the value is unknown rather than a cascade of lost blocks.
TEST(ProblemRecovery, AnUnreadableNumberInsideAnExpressionIsOneError)
{
    const std::string t = replace_once(
        generate(2, 3), "constant real{\"ball depth\"} * 0.500000 * constant vector{\"ball z unit\"}.z } }",
        "constant real{\"ball depth\"} * 0.5e * constant vector{\"ball z unit\"}.z } }");
    Checked c = check_text(t);
    ASSERT_EQ(c.records.size(), 1u) << c.records.back().text;
    EXPECT_EQ(c.records.front().id, Diag::exponent_without_digits);
    EXPECT_EQ(c.records.front().line, line_of(t, "* 0.5e *"));
    EXPECT_NE(c.summary.find("bounding box: unknown (1 masses have no known position)"), std::string::npos)
        << c.summary;
}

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

// A body too large or too small for doubles is one problem, at the constant
// that sizes it, and the summary gives no infinite or undefined figure.
TEST(ProblemSize, OutOfRangeIsOneProblemAndNoFigureIsInfinite)
{
    const std::string sound = generate(2, 3);
    for (const char* size : {"1e150", "1e200", "1e-100", "1e-200"}) {
        const std::string t = sized(sound, size);
        Checked c = check_text(t);
        EXPECT_EQ(c.problems, 1u) << size << ": " << (c.diagnostics.empty() ? "" : c.diagnostics[0]);
        EXPECT_TRUE(reports(c, line_of(t, "{ \"ball width\" }") + 1, "constant real \"ball width\"")) << size;
        EXPECT_EQ(c.summary.find("inf"), std::string::npos) << size << "\n" << c.summary;
        EXPECT_EQ(c.summary.find("nan"), std::string::npos) << size << "\n" << c.summary;
        EXPECT_NE(c.summary.find("surface: not measured"), std::string::npos) << size << "\n" << c.summary;
    }
}

namespace {

// One edit that breaks the whole body is one error, at the edited line:
// not its consequences in the values, springs and triangles computed from it.
struct RootCause {
    const char* name;
    std::function<std::string(const std::string&)> edit;
    std::function<std::uint32_t(const std::string&)> line;
    const char* message;
};

std::vector<RootCause> root_causes()
{
    return {
        {"NegativeWidthTurnsTheBodyInsideOut", [](const std::string& t) { return set_real(t, "width", "-1"); },
         [](const std::string& t) { return line_of(t, "{ \"ball width\" }") + 1; },
         "the width \"ball width\" is -1: the body is turned inside out"},
        {"ZeroDepthFlattensTheBody", [](const std::string& t) { return set_real(t, "depth", "0"); },
         [](const std::string& t) { return line_of(t, "{ \"ball depth\" }") + 1; },
         "the depth \"ball depth\" is zero: the body is flat"},
        {"ParallelAxesAtTheYAxis",
         [](const std::string& t) {
             return replace_once(t, "\"ball y axis\" }\n\texpression\t{ vector { 0, 1, 0 } }",
                                 "\"ball y axis\" }\n\texpression\t{ vector { 2, 0, 0 } }");
         },
         [](const std::string& t) { return line_of(t, "vector { 2, 0, 0 }"); }, "is parallel to the x axis"},
        // The value of an unknown field is passed to its '}', words and
        // references that look like block heads included.
        {"UnknownFieldOfWordsAndReferences",
         [](const std::string& t) {
             return replace_once(t, "\tname\t\t{ \"ball 1_1\" }\n",
                                 "\tname\t\t{ \"ball 1_1\" }\n\tcolour\t{ red object{this}.position }\n");
         },
         [](const std::string& t) { return line_of(t, "\tcolour\t{ red"); }, "unknown field 'colour'"},
    };
}

void PrintTo(const RootCause& r, std::ostream* os)
{
    *os << r.name;
}

class OneRootCause : public ::testing::TestWithParam<RootCause> {};

TEST_P(OneRootCause, IsTheOnlyError)
{
    const RootCause& r = GetParam();
    const std::string faulty = r.edit(generate(3, 4));
    Checked c = check_text(faulty);
    ASSERT_EQ(c.diagnostics.size(), 1u) << c.diagnostics.front() << "\n" << c.diagnostics.back();
    EXPECT_TRUE(reports(c, r.line(faulty), r.message)) << c.diagnostics.front();
    EXPECT_EQ(c.problems, 1u);
    EXPECT_EQ(c.summary.find(" 0 .. 0"), std::string::npos) << "no made-up zeros:\n" << c.summary;
}

INSTANTIATE_TEST_SUITE_P(Edits, OneRootCause, ::testing::ValuesIn(root_causes()),
                         [](const auto& info) { return std::string(info.param.name); });

// A flat body's positions cannot be had: its summary says so rather than
// showing zeros.
TEST(OneRootCause, UnknownValuesAreUnknownInTheSummary)
{
    Checked c = check_text(set_real(generate(2, 3), "depth", "0"));
    for (const char* line :
         {"bounding box: unknown (8 masses have no known position)\n", "radius 0.2, shortest spring unknown\n",
          "time step: dt 0.001, longest stable unknown, margin unknown\n",
          "surface: area unknown, enclosed volume unknown",
          "ellipsoid \"ball\": width 1, height 1, depth unknown, volume unknown\n"}) {
        EXPECT_NE(c.summary.find(line), std::string::npos) << line << "\n" << c.summary;
    }
}

// The scene of the document and a generated 2 x 3 "moon" where it stands.
std::string with_moon(const std::string& t)
{
    const std::string ball = temp_path("row_ball.scene"), moon = temp_path("row_moon.scene");
    std::ofstream(ball, std::ios::binary) << t;
    std::ofstream(moon, std::ios::binary) << generate(2, 3, "moon");
    const RunResult merged = run(std::string(ELLIPSOID_MERGE_PATH) + " '" + ball + "' '" + moon + "'");
    std::filesystem::remove(ball);
    std::filesystem::remove(moon);
    EXPECT_EQ(merged.status, 0) << merged.err;
    return merged.out;
}

// Each physics warning, made by one edit, on its line; warnings leave the
// document sound.
std::vector<Problem> warnings()
{
    return {
        // The shortest spring is a hair under 1: the radius that fits is
        // rounded down.
        replaced(Diag::spheres_overlap, "SpheresOverlap", "radius\t\t{ 0.2 }", "radius\t\t{ 0.6 }",
                 "is more than half the shortest spring, 1: the spheres of joined masses overlap; a radius up to "
                 "0.499999 fits"),
        // The centre moved up to 0.3 from the pole, which no spring joins
        // to it; its own springs still fit the radius.
        {Diag::unjoined_spheres_overlap, "UnjoinedSpheresOverlap",
         [](const std::string& t) {
             return replace_once(t, "position {\tconstant vector{\"ball position\"} }",
                                 "position {\tconstant vector{\"ball position\"} + vector { 0, 0, 0.7 } }");
         },
         [](const std::string& t) { return line_of(t, "{ \"ball center\" }") - 4; },
         "the spheres of objects \"ball center\" and \"ball end1\", which no spring joins, overlap at the start: "
         "their centres are 0.3 apart, less than the sum 0.4 of their radii"},
        {Diag::bodies_overlap, "BodiesInOnePlace", [](const std::string& t) { return with_moon(t); },
         [](const std::string& t) { return line_of(t, "{ \"ball center\" }") - 4; },
         "body \"ball\" and body \"moon\" overlap at the start: the spheres of objects \"ball center\" and \"moon "
         "center\" have their centres 0 apart, less than the sum 0.4 of their radii"},
        // A spring of length 1.5 at the start, given a rest length of 0.5.
        {Diag::springs_far_from_rest, "SpringFarFromRest",
         [](const std::string& t) {
             return replace_once(t, "\tlength\t\t{ | object{\"ball 0_0\"}.position - object{\"ball 0_1\"}.position | }",
                                 "\tlength\t\t{ 0.5 }");
         },
         [](const std::string& t) { return line_of(t, "\tconnect\t\t{ \"ball 0_0\", \"ball 0_1\" }"); },
         "1 spring starts far from rest, more than 5% longer or shorter than at rest"},
        {Diag::centre_left_behind, "CentreLeftBehindByTheVelocity",
         [](const std::string& t) {
             return replace_once(t, "\"ball velocity\" }\n\texpression\t{ vector { 0, 0, 0 } }",
                                 "\"ball velocity\" }\n\texpression\t{ vector { 1, 0, 0 } }");
         },
         [](const std::string& t) { return line_of(t, "{ \"ball center\" }") - 4; },
         "the centre object \"ball center\" has no velocity and stays behind"},
        {Diag::centre_left_behind, "CentreLeftBehindBySpinAboutAnotherPivot",
         [](const std::string& t) {
             const std::string spun =
                 replace_once(t, "\"ball angular velocity\" }\n\texpression\t{ vector { 0, 0, 0 } }",
                              "\"ball angular velocity\" }\n\texpression\t{ vector { 0, 0, 1 } }");
             return replace_once(spun, "\"ball pivot\" }\n\texpression\t{ vector { 0, 0, 0 } }",
                                 "\"ball pivot\" }\n\texpression\t{ vector { 1, 0, 0 } }");
         },
         [](const std::string& t) { return line_of(t, "{ \"ball center\" }") - 4; },
         "is not zero and the pivot is not the centre"},
        {Diag::step_unknown, "TemplateGivesNoMass",
         [](const std::string& t) { return replace_once(t, "\tmass\t\t{ 10 }\n", ""); },
         [](const std::string& t) { return line_of(t, "\tname\t\t{ \"ball\" }"); },
         "the time step cannot be estimated: template object \"ball\" gives no mass; give the template a mass field"},
        // An object of no template and no mass of its own, and a template
        // connection without the k or the damp its springs take.
        {Diag::step_unknown, "ObjectWithoutTemplate",
         [](const std::string& t) {
             return replace_once(t, "\ttemplate\t{ \"ball\" }\n\tposition {\tconstant vector{\"ball position\"} }\n",
                                 "\tposition {\tconstant vector{\"ball position\"} }\n");
         },
         [](const std::string& t) { return line_of(t, "{ \"ball center\" }") - 3; },
         "the time step cannot be estimated: object \"ball center\" has no template and no mass of its own; give it a "
         "template"},
        replaced(Diag::step_unknown, "ConnectionTemplateGivesNoK", "\tdamp\t\t{ 5E2 }\n\tk\t\t\t{ 1E4 }\n",
                 "\tdamp\t\t{ 5E2 }\n", "\tname\t\t{ \"ball\" }",
                 "template connection \"ball\" gives no k; give the template a k field", 1),
        replaced(Diag::step_unknown, "ConnectionTemplateGivesNoDamp", "\tdamp\t\t{ 5E2 }\n\tk\t\t\t{ 1E4 }\n",
                 "\tk\t\t\t{ 1E4 }\n", "\tname\t\t{ \"ball\" }",
                 "template connection \"ball\" gives no damp; give the template a damp field", 1),
        // A lone object 10^310 times lighter than the rest: scaled to it,
        // the others' masses are beyond a double.
        {Diag::step_unknown, "MassesTooFarApartForADouble",
         [](const std::string& t) {
             return replace_once(
                 replace_once(t, "\tmass\t\t{ 10 }", "\tmass\t\t{ 1E10 }"), "\nconnection\n{",
                 "\nobject\n{\n\ttemplate\t{ \"ball\" }\n\tmass { 1e-300 }\n\tposition { vector { 5, 0, 0 } "
                 "}\n\tname { \"ball lone\" }\n}\n\nconnection\n{");
         },
         [](const std::string& t) { return line_of(t, "\tk\t\t\t{ 1E4 }"); },
         "the time step cannot be estimated: the masses and the springs' k and damp are too far apart in size"},
        {Diag::springs_hold_nothing, "NoSpringHoldsAnything",
         [](const std::string& t) {
             return replace_once(t, "\tdamp\t\t{ 5E2 }\n\tk\t\t\t{ 1E4 }", "\tdamp\t\t{ 0 }\n\tk\t\t\t{ 0 }");
         },
         [](const std::string& t) { return line_of(t, "\tk\t\t\t{ 0 }"); }, "no spring has a k or a damp above zero"},
        replaced(Diag::subnormal, "SubnormalConstant", ball_width, "{ \"ball width\" }\n\texpression\t{ 1e-310 }",
                 "\texpression\t{ 1e-310 }", "constant real \"ball width\" is 1e-310, below the least normal double"),
        replaced(Diag::subnormal, "SubnormalSetting", "air\t\t\t{ 0.1 }", "air\t\t\t{ 1e-320 }", "air\t\t\t{ 1e-320 }",
                 "the air setting is 9.99989e-321, below the least normal double 2.22507e-308"),
        replaced(Diag::total_mass_out_of_range, "MassesBeyondADouble", "\tmass\t\t{ 10 }", "\tmass\t\t{ 1e308 }",
                 "\tmass\t\t{ 1e308 }", "the masses add up to more than 1.79769e+308"),
        // Two objects' own masses as heavy: the warning is at the first.
        {Diag::total_mass_out_of_range, "OwnMassesBeyondADouble",
         [](const std::string& t) {
             return replace_once(
                 replace_once(t, "\tname\t\t{ \"ball 0_0\" }", "\tmass { 1e308 }\n\tname\t\t{ \"ball 0_0\" }"),
                 "\tname\t\t{ \"ball 1_2\" }", "\tmass { 1e308 }\n\tname\t\t{ \"ball 1_2\" }");
         },
         [](const std::string& t) { return line_of(t, "\tmass { 1e308 }"); },
         "the masses add up to more than 1.79769e+308"},
        {Diag::camera_sees_nothing, "CameraLooksAwayFromTheBody",
         [](const std::string& t) {
             return replace_once(t, "lookat\t\t{ vector { 0, 0, 0 } }", "lookat\t\t{ vector { 0, 0, 20 } }");
         },
         [](const std::string& t) { return line_of(t, "mount\t\t{ vector { 0, 0, 10 } }"); },
         "the camera sees nothing: the body is behind the camera"},
        // Looking down from the plane of the lower ring: the caps below have
        // two corners on the camera's plane, which it does not see.
        {Diag::camera_sees_nothing, "CameraPlaneThroughTheNearestCorners",
         [](const std::string& t) {
             return replace_once(
                 replace_once(t, "mount\t\t{ vector { 0, 0, 10 } }", "mount\t\t{ vector { 0, 0, -0.5 } }"),
                 "lookat\t\t{ vector { 0, 0, 0 } }", "lookat\t\t{ vector { 0, 0, -10 } }");
         },
         [](const std::string& t) { return line_of(t, "mount\t\t{ vector { 0, 0, -0.5 } }"); },
         "the camera sees nothing: the body is behind the camera"},
    };
}

class WarningKind : public ::testing::TestWithParam<Problem> {};

TEST_P(WarningKind, IsWarnedOnItsLineAndLeavesTheDocumentSound)
{
    const Problem& p = GetParam();
    const std::string faulty = p.edit(generate(2, 3));
    Checked c = check_text(faulty);
    EXPECT_EQ(c.problems, 0u) << first_diagnostic(c);
    ASSERT_EQ(c.warnings, 1u) << first_diagnostic(c);
    EXPECT_EQ(reported_id(c, p.line(faulty), p.message), p.id) << "expected " << language::row_of(p.id).id;
    EXPECT_TRUE(reports(c, p.line(faulty), p.message, "warning")) << first_diagnostic(c);
    EXPECT_EQ(c.summary.rfind("doc: sound, 1 warning\n", 0), 0u) << c.summary;
    expect_same_as_arriving(faulty, c);
}

INSTANTIATE_TEST_SUITE_P(Edits, WarningKind, ::testing::ValuesIn(warnings()),
                         [](const auto& info) { return row_name(info.param); });

// Springs far from rest: one warning a body, with their count, at the
// farthest spring's connection (its start length over its rest length, or
// the inverse, the largest). Within a twentieth of the rest length, none.
TEST(FarFromRest, CountsTheSpringsAndNamesTheFarthest)
{
    struct Row {
        const char* name;
        std::vector<std::pair<const char*, const char*>> lengths;  // (ends, rest length)
        const char* farthest;                                      // its ends, or null for no warning
        const char* message;
    };
    const Row rows[] = {
        {"one stretched",
         {{"\"ball 0_0\", \"ball 0_1\"", "0.5"}},
         "\"ball 0_0\", \"ball 0_1\"",
         "1 spring starts far from rest, more than 5% longer or shorter than at rest; the farthest, this one, "
         "starts at length 1.5, 3 times its rest length 0.5"},
        {"a compressed one farther",
         {{"\"ball 0_0\", \"ball 0_1\"", "0.5"}, {"\"ball 0_0\", \"ball end1\"", "4"}},
         "\"ball 0_0\", \"ball end1\"",
         "2 springs start far from rest, more than 5% longer or shorter than at rest; "
         "the farthest, this one, starts at length 1, 0.25 times its rest length 4"},
        {"just over a twentieth",
         {{"\"ball 0_0\", \"ball 0_1\"", "1.428"}},
         "\"ball 0_0\", \"ball 0_1\"",
         "starts at length 1.5, 1.05042 times its rest length 1.428"},
        {"within a twentieth",
         {{"\"ball 0_0\", \"ball 0_1\"", "1.45"}, {"\"ball 0_0\", \"ball end1\"", "1.03"}},
         nullptr,
         ""},
        // The farthest before a nearer one, and two as far (a rest length of
        // half the start length makes a ratio of 2 exactly): the first is
        // named.
        {"the farthest first",
         {{"\"ball 0_0\", \"ball 0_1\"", "0.25 * | object{\"ball 0_0\"}.position - object{\"ball 0_1\"}.position |"},
          {"\"ball 0_0\", \"ball 1_1\"", "0.5 * | object{\"ball 0_0\"}.position - object{\"ball 1_1\"}.position |"}},
         "\"ball 0_0\", \"ball 0_1\"",
         "2 springs start far from rest, more than 5% longer or shorter than at rest; the farthest, this one, "
         "starts at length 1.5, 4 times its rest length 0.375"},
        {"two as far",
         {{"\"ball 0_0\", \"ball 0_1\"", "0.5 * | object{\"ball 0_0\"}.position - object{\"ball 0_1\"}.position |"},
          {"\"ball 0_0\", \"ball 1_1\"", "0.5 * | object{\"ball 0_0\"}.position - object{\"ball 1_1\"}.position |"}},
         "\"ball 0_0\", \"ball 0_1\"",
         "the farthest, this one, starts at length 1.5, 2 times its rest length 0.75"},
    };
    for (const Row& row : rows) {
        std::string t = generate(2, 3);
        for (const auto& [ends, rest] : row.lengths) {
            const std::size_t connect = t.find(std::string("\tconnect\t\t{ ") + ends + " }");
            ASSERT_NE(connect, std::string::npos) << row.name;
            const std::size_t open = t.find("\tlength\t\t{ ", connect) + 10, close = t.find(" }\n", open);
            t.replace(open, close - open, rest);
        }
        Checked c = check_text(t);
        EXPECT_EQ(c.problems, 0u) << row.name;
        std::vector<language::DiagnosticRecord> far;
        std::copy_if(c.records.begin(), c.records.end(), std::back_inserter(far),
                     [](const language::DiagnosticRecord& r) { return r.id == Diag::springs_far_from_rest; });
        if (row.farthest == nullptr) {
            EXPECT_TRUE(far.empty()) << row.name << ": " << far.front().text;
            continue;
        }
        ASSERT_EQ(far.size(), 1u) << row.name;
        EXPECT_EQ(far[0].line, line_of(t, std::string("\tconnect\t\t{ ") + row.farthest + " }")) << row.name;
        EXPECT_NE(far[0].text.find(row.message), std::string::npos) << row.name << ": " << far[0].text;
    }
}

// The centre, which has no velocity field, starts at rest: it is left
// behind exactly when the body, moving as a rigid body, moves at the
// centre: v + w x (c - p) is not zero.
TEST(CentreMotion, IsTheRigidBodyVelocityAtTheCentre)
{
    struct Row {
        const char* name;
        const char* velocity;
        const char* spin;
        const char* pivot;
        const char* cause;  // of the warning, or null for none
    };
    const Row rows[] = {
        {"spin cancels the velocity", "1, 0, 0", "0, 0, 1", "0, -1, 0", nullptr},
        {"pivot on the spin axis", "0, 0, 0", "0, 0, 1", "0, 0, 5", nullptr},
        {"spin about the centre", "0, 0, 0", "2, 1, 0", "0, 0, 0", nullptr},
        {"at rest", "0, 0, 0", "0, 0, 0", "3, 0, 0", nullptr},
        {"velocity alone", "0, 2, 0", "0, 0, 0", "0, 0, 0",
         "the velocity \"ball velocity\" is not zero: the body moves at vector { 0, 2, 0 } at the centre"},
        {"spin about a pivot off its axis", "0, 0, 0", "0, 0, 1", "1, 0, 0",
         "is not zero and the pivot is not the centre: the body moves at vector { 0, -1, 0 } at the centre"},
        {"velocity and spin adding up", "1, 0, 0", "0, 0, 1", "0, 1, 0",
         "about the pivot do not cancel there: the body moves at vector { 2, 0, 0 } at the centre"},
    };
    const std::string sound = generate(2, 3);
    const auto set = [](const std::string& t, const std::string& name, const std::string& value) {
        return replace_once(t, "\"ball " + name + "\" }\n\texpression\t{ vector { 0, 0, 0 } }",
                            "\"ball " + name + "\" }\n\texpression\t{ vector { " + value + " } }");
    };
    for (const Row& row : rows) {
        const std::string t =
            set(set(set(sound, "velocity", row.velocity), "angular velocity", row.spin), "pivot", row.pivot);
        Checked c = check_text(t);
        const auto warned = std::find_if(c.records.begin(), c.records.end(), [](const language::DiagnosticRecord& r) {
            return r.id == Diag::centre_left_behind;
        });
        if (row.cause == nullptr) {
            EXPECT_EQ(warned, c.records.end()) << row.name << ": " << warned->text;
        } else {
            ASSERT_NE(warned, c.records.end()) << row.name;
            EXPECT_NE(warned->text.find(row.cause), std::string::npos) << row.name << ": " << warned->text;
            EXPECT_EQ(warned->line, line_of(t, "{ \"ball center\" }") - 4) << row.name;
        }
    }
}

// Edits at the limit of a check, or beside what it looks at, that must not
// give its diagnostic: a limit belongs to the sound side.
struct Quiet {
    const char* name;
    std::function<std::string(const std::string&)> edit;
    Diag id;     // the diagnostic the edit must not give
    bool sound;  // the edited document has no error at all
};

void PrintTo(const Quiet& q, std::ostream* os)
{
    *os << q.name;
}

std::vector<Quiet> quiet_edits()
{
    // The units written out, one pair of them 1e-9 from orthogonal: as far
    // as they may be.
    const auto units = [](const char* x, const char* y, const char* z) {
        return [=](const std::string& t) {
            return set_expression(
                set_expression(set_expression(t, "ball x unit", x), "ball y unit", y), "ball z unit", z);
        };
    };
    return {
        // The depth's two poles make the body exactly the size named.
        {"BodyOfTheLargestSize", [](const std::string& t) { return sized(t, "5e59"); }, Diag::body_too_large, true},
        {"BodyOfTheLeastSize", [](const std::string& t) { return sized(t, "5e-61"); }, Diag::body_too_small, true},
        {"SettingAtTheLeastNormalDouble",
         [](const std::string& t) {
             return replace_once(t, "air\t\t\t{ 0.1 }", "air\t\t\t{ 2.2250738585072014e-308 }");
         },
         Diag::subnormal, true},
        {"UnitsXAndYAtTheTolerance", units("vector { 1, 0, 0 }", "vector { 1e-9, 1, 0 }", "vector { 0, 0, 1 }"),
         Diag::basis_not_orthonormal, true},
        {"UnitsYAndZAtTheTolerance", units("vector { 1, 0, 0 }", "vector { 0, 1, 0 }", "vector { 0, 1e-9, 1 }"),
         Diag::basis_not_orthonormal, true},
        {"UnitsZAndXAtTheTolerance", units("vector { 1, 0, 0 }", "vector { 0, 1, 0 }", "vector { 1e-9, 0, 1 }"),
         Diag::basis_not_orthonormal, true},
        // Every triangle mounts vertices the document does not define: the
        // names are the problems, not a body of no triangles.
        {"OneBodyWithItsTrianglesUnresolved",
         [](const std::string& t) {
             std::string out = t;
             const std::string from = "\t\tname\t\t{ \"ball vx ", to = "\t\tname\t\t{ \"ball vertex ";
             for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size())) {
                 out.replace(at, from.size(), to);
             }
             return out;
         },
         Diag::body_without_triangles, false},
        // The centre's place cannot be had: the triangles face away from the
        // mean of their corners, not from the origin, far from the body.
        {"CentreUnknownAwayFromTheOrigin",
         [](const std::string& t) {
             return replace_once(
                 set_expression(t, "ball position", "vector { 100, 0, 0 }"),
                 "\tposition {\tconstant vector{\"ball position\"} }\n\tname\t\t{ \"ball center\" }",
                 "\tposition {\tconstant vector{\"ball position\"} / 0 }\n\tname\t\t{ \"ball center\" }");
         },
         Diag::triangle_clockwise, false},
        // The first triangle's corners from 0_0 on, the first vertex the
        // document names: the same face, on the vertex of id 0 first.
        {"FirstTriangleFromTheFirstVertex",
         [](const std::string& t) {
             return replace_once(
                 t, first_triangle_mount,
                 "\t\tmount\n\t\t{\n\t\t\tvertex\t{\"ball vx 0_0\"},\n\t\t\tvertex\t{\"ball vx 1_0\"},\n"
                 "\t\t\tvertex\t{\"ball vx 1_1\"}\n\t\t}\n");
         },
         Diag::triangle_clockwise, true},
        // The variable vectors follow their objects with no centre
        // subtracted: the triangles face away from the mean of their
        // corners, which is the body's centre, and wait for it to the end.
        {"VariableVectorsWithoutACentre",
         [](const std::string& t) {
             std::string out = t;
             for (const char* mass : {"0_0", "0_1", "0_2", "1_0", "1_1", "1_2", "end1", "end2"}) {
                 std::string object = "object{\"ball ";
                 object += mass;
                 object += "\"}.position";
                 std::string placed = "((";
                 placed += object;
                 placed += " - object{\"ball center\"}.position) +\n"
                           "\t\t\t(template object{\"ball\"}.radius)) + object{\"ball center\"}.position";
                 out = replace_once(out, placed, object);
             }
             return out;
         },
         Diag::triangle_clockwise, true},
        // The three springs of the first triangle's edges are joined after
        // the triangles: they all wait for the end.
        {"ConnectionsAfterTheTriangles",
         [](const std::string& t) {
             std::string out = t;
             for (const char* ends :
                  {"\"ball 0_0\", \"ball 1_1\"", "\"ball 0_0\", \"ball 1_0\"", "\"ball 1_0\", \"ball 1_1\""}) {
                 const std::string spring =
                     "connection\n{\n\ttemplate\t{ \"ball\" }\n\tconnect\t\t{ " + std::string(ends) + " }";
                 const std::size_t at = out.find(spring);
                 const std::string block = out.substr(at, out.find("\n}\n", at) + 3 - at);
                 out = remove_block(out, spring);
                 out += "\n";
                 out += block;
             }
             return out;
         },
         Diag::depend_not_joined, true},
    };
}

class QuietEdit : public ::testing::TestWithParam<Quiet> {};

TEST_P(QuietEdit, DoesNotGiveTheDiagnostic)
{
    const Quiet& q = GetParam();
    const std::string sound = generate(2, 3);
    const std::string edited = q.edit(sound);
    ASSERT_NE(edited, sound);
    Checked c = check_text(edited);
    for (const language::DiagnosticRecord& r : c.records) {
        EXPECT_NE(r.id, q.id) << r.text;
    }
    if (q.sound) {
        EXPECT_EQ(c.problems, 0u) << first_diagnostic(c);
    } else {
        EXPECT_GT(c.problems, 0u);
    }
    expect_same_as_arriving(edited, c);
}

INSTANTIATE_TEST_SUITE_P(Edits, QuietEdit, ::testing::ValuesIn(quiet_edits()),
                         [](const auto& info) { return std::string(info.param.name); });

// A name nothing defines is told the unused definition of its kind within
// two edits of it, when the kind has at most 5000 names.
TEST(NearestName, IsWithinTwoEditsAmongFewNames)
{
    struct Case {
        const char* missing;
        const char* defined;
        int others;  // more constants, far from both
        bool near;
    };
    const Case cases[] = {
        {"abcd", "ab", 0, true},        // two letters fewer
        {"ab", "abcd", 0, true},        // two more
        {"xyab", "ab", 0, true},        // two fewer at the start, found only at the end
        {"ab", "xyz", 0, false},        // three edits, the last for the last letter defined
        {"abZ", "cd", 0, false},        // three edits, the last for the last letter missing
        {"abcd", "abcx", 4998, true},   // 5000 names, the missing one with them
        {"abcd", "abcx", 4999, false},  // 5001
        {"abcd", "abcx", 4094, true},   // 4096, the blocks of the table full: the search stops at the last
    };
    const auto constant = [](const std::string& name) {
        return "constant real\n{\n\tname { \"" + name + "\" }\n\texpression { 1 }\n}\n";
    };
    for (const Case& c : cases) {
        std::string t;
        for (int k = 0; k < c.others; ++k) {
            t += constant("other " + std::to_string(k));
        }
        t += constant(c.defined) + "air { constant real{\"" + c.missing + "\"} }\n";
        Checked checked = check_text(t);
        EXPECT_EQ(reported_id(checked, line_of(t, "air {"), "no constant real named"),
                  c.near ? Diag::unresolved_near : Diag::unresolved)
            << c.missing << " and " << c.defined << " among " << c.others << " more";
    }
}

// The problems of the surface come by line, and those of one line by their
// message, whatever order the edges were found in.
TEST(SurfaceProblems, ComeByLineThenMessage)
{
    // The caps at each pole, by the vertex of the ring each starts from.
    const std::pair<std::string, std::array<std::string, 3>> poles[] = {
        {"end1", {"0_0", "0_1", "0_2"}}, {"end2", {"1_1", "1_2", "1_0"}}};
    const auto cap = [](const std::string& pole, const std::string& from) {
        return "triangle\n\t{\n\t\ttemplate\t{ \"ball triangle\" }\n\t\tmount\n\t\t{\n\t\t\tvertex\t{\"ball vx " +
               pole + "\"},\n\t\t\tvertex\t{\"ball vx " + from + "\"}";
    };
    const std::string sound = generate(2, 3);
    for (const auto& [pole, starts] : poles) {
        for (std::size_t kept = 0; kept < starts.size(); ++kept) {
            // The two other caps of the pole gone: the one kept has two open edges.
            std::string t = sound;
            for (std::size_t k = 0; k < starts.size(); ++k) {
                if (k != kept) {
                    t = remove_block(t, cap(pole, starts[k]));
                }
            }
            Checked c = check_text(t);
            std::vector<std::pair<std::uint64_t, std::string>> surface;
            for (const language::DiagnosticRecord& r : c.records) {
                if (r.id == Diag::edge_open || r.id == Diag::not_a_sphere) {
                    surface.emplace_back(r.line, r.text);
                }
            }
            const std::string which = pole + " keeps the cap from " + starts[kept];
            ASSERT_EQ(surface.size(), 5u) << which;  // four open edges, one surface
            EXPECT_TRUE(std::is_sorted(surface.begin(), surface.end())) << which;
            const auto at = static_cast<std::ptrdiff_t>(t.find(cap(pole, starts[kept])));
            const auto kept_line = static_cast<std::uint64_t>(std::count(t.begin(), t.begin() + at, '\n') + 1);
            EXPECT_EQ(
                std::count_if(surface.begin(), surface.end(), [&](const auto& p) { return p.first == kept_line; }), 2)
                << which;
        }
    }
}

// The open edges along springs sit in a table of 64 slots, spring ordinal
// o at slot (o + 1) * 0x9e3779b1 mod 64, or after it: the ordinals 46, 110
// and 174 at 63, the last slot, and 63 at 0. In case A faces open the
// springs 46 (at 63) and 63 (at its home, 0, past the end); a third face
// closes 46, and the entry at 0 stays where it is; a fourth runs over 63
// the same way again and must find it. In case B they open 110 (at 63) and
// 174 (its home taken, at 0); closing 110 moves 174 back to 63, where the
// fourth finds it. Each fourth face is reported, naming the second.
TEST(SurfaceProblems, OpenEdgesAcrossTheEndOfTheirTable)
{
    std::string t = "dt { 0.001 }\n"
                    "template object\n{\n\tmass { 1 }\n\tradius { 0.1 }\n\tdamp { 1 }\n\tk { 1 }\n\ttolerance { 0.1 }\n"
                    "\tname { \"t\" }\n}\n"
                    "template connection\n{\n\tdamp { 1 }\n\tk { 1 }\n\ttolerance { 9 }\n\tname { \"c\" }\n}\n";
    std::vector<std::string> objects;
    for (const char* which : {"A", "B"}) {
        for (const char corner : std::string("abcdefgh")) {
            objects.push_back(which + std::string(1, corner));
        }
    }
    const std::size_t faced = objects.size();
    for (int k = 0; k < 172; ++k) {
        objects.push_back("q" + std::to_string(k));  // the ends of the other springs
    }
    for (std::size_t k = 0; k < objects.size(); ++k) {
        t += "object\n{\n\ttemplate { \"t\" }\n\tposition { vector { " + std::to_string(k % 5) + ", " +
             std::to_string(k * k % 7) + ", " + std::to_string(k % 3 + k / 5) + " } }\n\tname { \"" + objects[k] +
             "\" }\n}\n";
    }
    const std::map<int, std::pair<std::string, std::string>> designed = {
        {46, {"Aa", "Ab"}}, {63, {"Ad", "Ae"}}, {110, {"Ba", "Bb"}}, {174, {"Bd", "Be"}}};
    int other = 0;
    for (int ordinal = 0; ordinal < 175; ++ordinal) {
        std::pair<std::string, std::string> ends = {"q" + std::to_string(other), "q" + std::to_string(other + 1)};
        if (const auto found = designed.find(ordinal); found != designed.end()) {
            ends = found->second;
        } else {
            ++other;
        }
        t += "connection\n{\n\ttemplate { \"c\" }\n\tconnect { \"" + ends.first + "\", \"" + ends.second +
             "\" }\n\tlength { 1 }\n\tname { \"s" + std::to_string(ordinal) + "\" }\n}\n";
    }
    t += "camera\n{\n";
    for (std::size_t k = 0; k < faced; ++k) {
        const std::string& name = objects[k];
        for (const std::string_view piece : std::initializer_list<std::string_view>{
                 "\tvariable vector\n\t{\n\t\tfunction { object{\"", name, "\"}.position }\n\t\tname { \"", name,
                 "\" }\n\t}\n\tvertex\n\t{\n\t\tmount { variable vector{\"", name, "\"} }\n\t\tname { \"", name,
                 "\" }\n\t}\n"}) {
            t += piece;
        }
    }
    std::map<std::string, std::uint32_t> face_line;
    for (const char* which : {"A", "B"}) {
        for (const char* face : {"abc", "def", "bag", "deh"}) {
            face_line[which + std::string(face)] = static_cast<std::uint32_t>(std::count(t.begin(), t.end(), '\n') + 1);
            t += "\ttriangle\n\t{\n\t\tmount {";
            for (int k = 0; k < 3; ++k) {
                t += std::string(k == 0 ? " " : ", ") + "vertex{\"" + which + face[k] + "\"}";
            }
            t += " }\n\t}\n";
        }
    }
    t += "}\n";
    const Checked c = check_text(t);
    for (const std::string which : {"A", "B"}) {
        std::string message;
        for (const std::string& piece : {std::string("the edge between vertices \""), which, std::string("d\" and \""),
                                         which, std::string("e\" runs the same way here and in the triangle at line "),
                                         std::to_string(face_line[which + "def"]), std::string(":")}) {
            message += piece;
        }
        EXPECT_TRUE(reports(c, face_line[which + "deh"], message)) << which << ": " << first_diagnostic(c);
    }
}

// Every other triangle of a wide body turned round: each edge between a
// turned triangle and one that is not runs the same way in both, and is
// reported at the later one, naming the line of the earlier, as counted
// here from the document's own triangle blocks. Many edges are open at a
// time, so that the open edges' table holds entries away from their home
// slots and moves them back as others close; none is left open.
TEST(SurfaceProblems, EdgesTheSameWayNameTheTriangleBefore)
{
    std::string t = generate(3, 300);
    const std::string head = "\ttriangle\n\t{\n\t\ttemplate\t{ \"ball triangle\" }\n\t\tmount\n\t\t{\n";
    struct Face {
        std::uint64_t line;
        std::array<std::string, 3> vertex;
    };
    std::vector<Face> faces;
    const std::string vertex = "\t\t\tvertex\t{\"";
    std::uint64_t line = 1;
    std::size_t counted = 0;
    for (std::size_t at = t.find(head); at != std::string::npos; at = t.find(head, at + 1)) {
        line += static_cast<std::uint64_t>(std::count(
            t.begin() + static_cast<std::ptrdiff_t>(counted), t.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        counted = at;
        Face face{line, {}};
        std::size_t from = at + head.size();
        std::array<std::size_t, 3> starts{};
        for (int k = 0; k < 3; ++k) {
            starts[k] = from;
            const std::size_t name = t.find(vertex, from) + vertex.size();
            face.vertex[k] = t.substr(name, t.find('"', name) - name);
            from = t.find('\n', name) + 1;
        }
        if (faces.size() % 2 == 1) {
            // The first two vertex lines change places; the last keeps its end.
            const std::string first = t.substr(starts[0], starts[1] - starts[0]);
            const std::string second = t.substr(starts[1], starts[2] - starts[1]);
            t.replace(starts[0], starts[2] - starts[0], second + first);
            std::swap(face.vertex[0], face.vertex[1]);
        }
        faces.push_back(face);
    }
    ASSERT_EQ(faces.size(), 2u * 300 * 3);
    // Each edge's uses, by its two vertices in order of their names: the
    // face's line and whether it runs from the first to the second.
    std::map<std::pair<std::string, std::string>, std::vector<std::pair<std::uint64_t, bool>>> uses;
    for (const Face& face : faces) {
        for (int k = 0; k < 3; ++k) {
            const std::string& a = face.vertex[k];
            const std::string& b = face.vertex[(k + 1) % 3];
            uses[std::minmax(a, b)].emplace_back(face.line, a < b);
        }
    }
    std::set<std::string> expected;
    for (const auto& [pair, used] : uses) {
        ASSERT_EQ(used.size(), 2u) << pair.first << " " << pair.second;
        if (used[0].second == used[1].second) {
            expected.insert(std::to_string(used[1].first) + " " + pair.first + " " + pair.second + " " +
                            std::to_string(used[0].first));
        }
    }
    ASSERT_GT(expected.size(), 100u);
    for (const bool keep : {true, false}) {
        const Checked c = check_text(t, "doc", {.keep_triangles = keep});
        std::set<std::string> found;
        for (const language::DiagnosticRecord& r : c.records) {
            EXPECT_TRUE(r.id != Diag::edge_open && r.id != Diag::edge_overused && r.id != Diag::not_a_sphere) << r.text;
            if (r.id != Diag::edge_same_way) {
                continue;
            }
            // the edge between vertices "A" and "B" runs the same way here and in the triangle at line L: ...
            std::vector<std::string> quoted;
            for (std::size_t q = r.text.find('"'); q != std::string::npos; q = r.text.find('"', q + 1)) {
                const std::size_t end = r.text.find('"', q + 1);
                quoted.push_back(r.text.substr(q + 1, end - q - 1));
                q = end;
            }
            ASSERT_EQ(quoted.size(), 2u) << r.text;
            const std::string at_line = "in the triangle at line ";
            const std::size_t l = r.text.find(at_line) + at_line.size();
            const auto [low, high] = std::minmax(quoted[0], quoted[1]);
            std::string edge = std::to_string(r.line);
            for (const std::string& piece : {low, high, r.text.substr(l, r.text.find(':', l) - l)}) {
                edge += " ";
                edge += piece;
            }
            found.insert(edge);
        }
        EXPECT_EQ(found, expected) << (keep ? "kept" : "checked as they arrive");
    }
}

// Values beyond a double's reach still get a judgement, and a figure where
// one exists: no check falls silent, and no figure is infinite or undefined.
struct Extreme {
    const char* name;
    const char* from;
    const char* to;
    bool step_known;  // the time step still has a figure
    const char* message;
};

void PrintTo(const Extreme& e, std::ostream* os)
{
    *os << e.name;
}

class BeyondADouble : public ::testing::TestWithParam<Extreme> {};

TEST_P(BeyondADouble, IsWarnedAndNoFigureIsInfinite)
{
    const Extreme& e = GetParam();
    const std::string t = replace_once(generate(2, 3), e.from, e.to);
    Checked c = check_text(t);
    EXPECT_GT(c.warnings + c.problems, 0u) << "a value beyond reach passed in silence";
    EXPECT_EQ(c.result->physics.step.known, e.step_known) << c.summary;
    const bool said = std::any_of(c.diagnostics.begin(), c.diagnostics.end(),
                                  [&](const std::string& d) { return d.find(e.message) != std::string::npos; });
    EXPECT_TRUE(said) << e.message << "\n" << (c.diagnostics.empty() ? "" : c.diagnostics.front());
    std::string everything = c.summary;
    for (const std::string& d : c.diagnostics) {
        everything += d + "\n";
    }
    EXPECT_EQ(everything.find("inf"), std::string::npos) << everything;
    EXPECT_EQ(everything.find("nan"), std::string::npos) << everything;
}

INSTANTIATE_TEST_SUITE_P(
    Edits, BeyondADouble,
    ::testing::Values(
        Extreme{"StiffSprings", "\tk\t\t\t{ 1E4 }", "\tk\t\t\t{ 1e200 }", true, "longest stable step 2."},
        Extreme{"LightMasses", "\tmass\t\t{ 10 }", "\tmass\t\t{ 1e-200 }", true, "longest stable step 5.4"},
        Extreme{"HeavyMasses", "\tmass\t\t{ 10 }", "\tmass\t\t{ 1e308 }", true, "the total mass is out of range"},
        Extreme{"SubnormalMass", "\tmass\t\t{ 10 }", "\tmass\t\t{ 1e-320 }", true, "below the least normal double"},
        Extreme{"StepBelowADouble", "\tmass\t\t{ 10 }", "\tmass\t\t{ 1e-306 }", true,
                "the longest stable step, below 2.22507e-308,"},
        Extreme{"SubnormalStep", "dt\t\t\t{ 0.001 }", "dt\t\t\t{ 4.9e-324 }", true,
                "the dt setting is 4.94066e-324, below the least normal double"},
        Extreme{"HugeRadius", "radius\t\t{ 0.2 }", "radius\t\t{ 1.7e308 }", true,
                "the radius 1.7e+308 of template object \"ball\" is more than half the shortest spring"},
        Extreme{"SubnormalRadius", "radius\t\t{ 0.2 }", "radius\t\t{ 1e-310 }", true, "below the least normal"}),
    [](const auto& info) { return std::string(info.param.name); });

// The advice of a time-step warning, followed, silences it: the limit it
// gives is rounded toward the stable side.
TEST(TimeStepAdvice, FollowedItSilencesTheWarning)
{
    const auto dt_warning = [](const Checked& c) {
        const auto found = std::find_if(c.diagnostics.begin(), c.diagnostics.end(), [](const std::string& d) {
            return d.find(": error: dt ") != std::string::npos;
        });
        return found == c.diagnostics.end() ? std::string() : *found;
    };
    for (const int size : {3, 5, 8}) {
        const std::string t = replace_once(generate(size, 2 * size), "dt\t\t\t{ 0.001 }", "dt\t\t\t{ 1 }");
        const std::string warning = dt_warning(check_text(t));
        const std::string advice = "make dt at most ";
        const std::size_t at = warning.find(advice);
        ASSERT_NE(at, std::string::npos) << size << ": " << warning;
        const std::string limit = warning.substr(at + advice.size(), warning.find(',', at) - at - advice.size());
        Checked followed = check_text(replace_once(t, "dt\t\t\t{ 1 }", "dt\t\t\t{ " + limit + " }"));
        EXPECT_EQ(dt_warning(followed), "") << size << ": dt " << limit;
        // And the body is no longer unstable: its only problem is gone.
        EXPECT_EQ(followed.problems, 0u) << size << ": dt " << limit;
        EXPECT_EQ(followed.summary.rfind("doc: sound", 0), 0u) << followed.summary;
    }
}

// The radius advice, followed, silences the overlap warnings: the radius
// it gives is rounded down, and half the shortest spring keeps apart the
// masses that no spring joins too.
TEST(RadiusAdvice, FollowedItSilencesTheWarning)
{
    const auto overlap = [](const Checked& c) {
        return std::any_of(c.records.begin(), c.records.end(), [](const language::DiagnosticRecord& r) {
            return r.id == Diag::spheres_overlap || r.id == Diag::unjoined_spheres_overlap;
        });
    };
    for (const auto& [stacks, slices] : {std::pair{8, 16}, std::pair{20, 40}, std::pair{41, 3}, std::pair{2, 60}}) {
        const std::string t = generate(stacks, slices);
        const Checked c = check_text(t);
        const std::string advice = "a radius up to ";
        const auto warning = std::find_if(c.diagnostics.begin(), c.diagnostics.end(),
                                          [&](const std::string& d) { return d.find(advice) != std::string::npos; });
        ASSERT_NE(warning, c.diagnostics.end()) << stacks << " x " << slices;
        const std::size_t at = warning->find(advice) + advice.size();
        const std::string radius = warning->substr(at, warning->find(' ', at) - at);
        const Checked followed = check_text(replace_once(t, "radius\t\t{ 0.2 }", "radius\t\t{ " + radius + " }"));
        EXPECT_FALSE(overlap(followed)) << stacks << " x " << slices << ": radius " << radius;
    }
}

// The air is named among the values that decide the step where it
// shortens it by more than a hundredth: air 1000 drags each mass of 10 at
// a rate of 100, beside the springs' 327; the generated 0.1 at 0.01.
TEST(TimeStepAdvice, NamesTheAirWhereItShortensTheStep)
{
    const std::string t = replace_once(generate(3, 4), "dt\t\t\t{ 0.001 }", "dt\t\t\t{ 0.01 }");
    const Checked light = check_text(t);
    EXPECT_TRUE(reports(light, 2, "mass 10 of template object \"ball\"); make dt at most 0.00578013,", "error"))
        << light.diagnostics.front();
    const Checked heavy = check_text(replace_once(t, "air\t\t\t{ 0.1 }", "air\t\t\t{ 1000 }"));
    EXPECT_TRUE(
        reports(heavy, 2, "mass 10 of template object \"ball\", air 1000); make dt at most 0.00452591,", "error"))
        << heavy.diagnostics.front();
}

// A rest length may be a number of its own; one near the spring's length
// at the start (1, from the pole) is no cause for a warning.
TEST(RestLength, FixedLengthIsSound)
{
    const std::string t = replace_once(
        generate(2, 3), "\tlength\t\t{ | object{\"ball 0_0\"}.position - object{\"ball end1\"}.position | }",
        "\tlength\t\t{ 0.97 }");
    Checked c = check_text(t);
    EXPECT_EQ(c.problems, 0u) << c.diagnostics.front();
    EXPECT_TRUE(c.diagnostics.empty()) << c.diagnostics.front();
    EXPECT_DOUBLE_EQ(c.result->model.lengths.least, 0.97);
}

// An object's own mass and radius and a connection's own k stand for that
// object or spring: in the total mass, the time step and the overlap.
TEST(OwnFields, StandForTheirObjectOrSpring)
{
    const std::string sound = generate(3, 4);
    const std::string light =
        replace_once(sound, "\tname\t\t{ \"ball 0_0\" }", "\tmass { 1e-9 }\n\tname\t\t{ \"ball 0_0\" }");
    Checked c = check_text(light);
    EXPECT_NE(c.summary.find("total mass 140\n"), std::string::npos) << c.summary;
    EXPECT_TRUE(reports(c, 2, "mass 1e-09 of object \"ball 0_0\")", "error")) << c.diagnostics.front();

    const std::string stiff = replace_once(sound, spring_0_0_to_0_1, spring_0_0_to_0_1 + "\n\tk { 1e9 }");
    Checked s = check_text(stiff);
    ASSERT_TRUE(s.result->physics.step.known);
    Checked base = check_text(sound);
    EXPECT_LT(s.result->physics.step.longest_step, base.result->physics.step.longest_step / 10.0);
    EXPECT_TRUE(reports(s, 2, "of connection \"ball 0_0->0_1\"", "error")) << s.diagnostics.front();

    const std::string wide =
        replace_once(sound, "\tname\t\t{ \"ball 0_1\" }", "\tradius { 0.5 }\n\tname\t\t{ \"ball 0_1\" }");
    Checked w = check_text(wide);
    EXPECT_TRUE(reports(
        w, line_of(wide, "\tradius { 0.5 }"), "the radius 0.5 of object \"ball 0_1\" is more than half", "warning"))
        << (w.diagnostics.empty() ? "" : w.diagnostics.front());
}

// The 3 x 4 body: every mass 10, every spring k 1E4 and damp 5E2. Its top
// mode is at least that of one spring alone between two masses,
// omega^2 = 2k/m = 2000, and at most the largest row sum of M^-1 K (a
// spring contributes at most 2k/m to each end's row; the most springs at a
// mass is the centre's 14), with gamma = omega^2 damp/k + air/m (the air
// 0.1 drags every mass) and the longest step the positive root of
// dt^2 omega^2 + 2 dt gamma = 4.
TEST(TimeStepFigures, ThreeByFourAgainstTheHandComputation)
{
    Checked c = check_text(generate(3, 4));
    const check::PhysicsReport& physics = c.result->physics;
    ASSERT_TRUE(physics.step.known);
    const double k = 1e4, damp = 5e2, m = 10.0, air = 0.1;
    const double omega2 = physics.step.omega * physics.step.omega;
    EXPECT_GE(omega2, 2.0 * k / m);
    EXPECT_LE(omega2, 14.0 * 2.0 * k / m);
    EXPECT_NEAR(physics.step.gamma, omega2 * damp / k + air / m, 1e-9 * physics.step.gamma);
    const double dt = physics.step.longest_step;
    EXPECT_NEAR(dt * dt * omega2 + 2.0 * dt * physics.step.gamma, 4.0, 1e-9);
    // The figures the README gives: omega 80.9, gamma 327, step 0.00578.
    EXPECT_NEAR(physics.step.omega, 80.9, 0.05);
    EXPECT_NEAR(physics.step.gamma, 327.0, 0.5);
    EXPECT_NE(c.summary.find("time step: dt 0.001, longest stable 0.00578013, margin 5.78013\n"), std::string::npos)
        << c.summary;
    EXPECT_NE(c.summary.find("total mass 150\n"), std::string::npos) << c.summary;
    EXPECT_NE(c.summary.find("radius 0.2, shortest spring 0.765367: a radius up to 0.382683 fits\n"), std::string::npos)
        << c.summary;
}

}  // namespace

namespace {

// Every diagnostic of the catalogue is given by some row of the problem
// tables: a check that no row gives would go unnoticed when it breaks.
TEST(ProblemTable, EveryDiagnosticHasARow)
{
    std::vector<bool> covered(language::catalogue.size(), false);
    for (const Problem& p : problems()) {
        covered[static_cast<std::size_t>(p.id)] = true;
    }
    for (const Problem& p : warnings()) {
        covered[static_cast<std::size_t>(p.id)] = true;
    }
    for (const MergeProblem& p : merge_problems()) {
        covered[static_cast<std::size_t>(p.id)] = true;
    }
    for (const SetProblem& p : set_problems()) {
        covered[static_cast<std::size_t>(p.id)] = true;
    }
    for (const SimulateProblem& p : simulate_problems()) {
        covered[static_cast<std::size_t>(p.id)] = true;
    }
    for (std::size_t id = 0; id < covered.size(); ++id) {
        EXPECT_TRUE(covered[id]) << language::catalogue[id].id << " has no row in the problem tables";
    }
}

// A row that names its diagnostic names one whose severity it expects.
// Every row's document with its names made hostile (a byte that is no
// UTF-8, an escape sequence, a lead byte cut short), read under a hostile
// name: its JSON summary is read by a strict parser, every string valid
// UTF-8, and lists the row's diagnostic.
TEST(ProblemTable, EveryRowGivesJsonThatParsesWhateverTheNames)
{
    const std::string hostile = "\"b\xff\x1b[2J\xc3(\x01 ball";
    const std::string name = "doc\xfe\x1b]0;x\x07\xe2\x82";
    for (const std::vector<Problem>& rows : {problems(), warnings()}) {
        for (const Problem& p : rows) {
            std::string text = p.edit(generate(2, 3));
            for (std::size_t at = text.find("\"ball"); at != std::string::npos;
                 at = text.find("\"ball", at + hostile.size())) {
                text.replace(at, 5, hostile);
            }
            check::MemorySource source(text);
            check::Diagnostics diagnostics(name, nullptr);
            diagnostics.keep_records();
            const auto result = check::check_document(source, diagnostics);
            diagnostics.finish();
            const std::string json = check::json_summary(
                check::make_report(*result, diagnostics, name, check::judge(*result, diagnostics, false)));
            std::string error;
            const std::optional<Json> j = parse_json(json, error);
            ASSERT_TRUE(j.has_value()) << row_name(p) << ": " << error;
            const std::vector<Json>& listed = (*j)["problems"].items;
            EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const Json& d) {
                return d["id"].text == language::row_of(p.id).id;
            })) << row_name(p);
            EXPECT_EQ((*j)["document"].text, "doc\xef\xbf\xbd\x1b]0;x\x07\xef\xbf\xbd\xef\xbf\xbd") << row_name(p);
        }
    }
}

TEST(ProblemTable, RowsExpectTheirDiagnosticsSeverity)
{
    for (const Problem& p : problems()) {
        EXPECT_EQ(language::row_of(p.id).severity, language::Severity::error) << row_name(p);
    }
    for (const Problem& p : warnings()) {
        EXPECT_EQ(language::row_of(p.id).severity, language::Severity::warning) << row_name(p);
    }
}

}  // namespace
