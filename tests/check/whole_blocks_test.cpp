// The blocks the lexers take whole are read as the reader reads their
// tokens. For sound, edited and damaged documents, reading them whole gives
// the very diagnostics (with their subjects), summary and exports of
// reading every block token by token, and checking the triangles as they
// arrive the very diagnostics and summary of checking them at the end; and
// a generated document's blocks are read whole, but for the few each lexer
// learns its stencils from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>

#include "check/export/obj_export.hpp"
#include "check/model/model.hpp"
#include "support.hpp"

using namespace check_test;

namespace {

// A number to the last bit.
std::string bits(double x)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a", x);
    return text;
}

std::string cell_text(const check::Cell& cell)
{
    return std::to_string(static_cast<int>(cell.value.state)) + std::to_string(static_cast<int>(cell.value.type)) +
           (cell.settled ? "s" : "-") + std::to_string(cell.line) + " " + bits(cell.value.v.x) + " " +
           bits(cell.value.v.y) + " " + bits(cell.value.v.z);
}

// The model's records, every field of every one, values to the last bit.
std::string model_text(const check::Model& m)
{
    std::ostringstream out;
    for (int k = 0; k < language::kind_count; ++k) {
        const language::NameTable& table = m.names[static_cast<language::Kind>(k)];
        out << "kind " << k << ":";
        for (language::Id id = 0; id < table.size(); ++id) {
            out << " " << table.name(id) << "@" << table.def_line(id);
        }
        out << "\n";
    }
    for (std::size_t id = 0; id < m.masses.size(); ++id) {
        const check::Mass& mass = m.masses[id];
        out << "mass " << id << " " << mass.templ << " " << mass.line << " " << mass.has_velocity << " "
            << static_cast<int>(mass.state) << mass.settled << " " << bits(mass.position.x) << " "
            << bits(mass.position.y) << " " << bits(mass.position.z) << "\n";
    }
    std::vector<std::string> springs;
    m.springs.for_each([&](std::uint64_t key, const check::Spring& spring) {
        springs.push_back(std::to_string(spring.ordinal) + " " + std::to_string(key) + " " +
                          std::to_string(spring.name_offset) + (spring.canonical ? "1" : "0") +
                          (spring.forward ? "1" : "0") + " " + std::to_string(m.connection_lines.at(spring.ordinal)) +
                          " " + std::to_string(m.spring_template(spring.ordinal)));
    });
    std::sort(springs.begin(), springs.end());
    for (const std::string& spring : springs) {
        out << "spring " << spring << "\n";
    }
    for (std::size_t id = 0; id < m.variable_vectors.size(); ++id) {
        out << "vv " << m.variable_vectors[id].follows << " " << m.variable_vectors[id].centre << "\n";
    }
    for (std::size_t id = 0; id < m.vertices.size(); ++id) {
        out << "vertex " << m.vertices[id].variable_vector << "\n";
    }
    for (std::uint32_t t = 0; t < m.triangles.size(); ++t) {
        const check::Triangle& tri = m.triangles[t];
        out << "triangle " << tri.line << " " << static_cast<int>(tri.depend_count);
        for (int k = 0; k < 3; ++k) {
            out << " " << tri.vertex[k] << " " << tri.depend[k].a << "-" << tri.depend[k].b;
            out << "@" << (k < tri.depend_count ? m.depend_line(t, k) : 0);
        }
        out << "\n";
    }
    for (const check::PendingRef& ref : m.pending) {
        out << "pending " << static_cast<int>(ref.kind) << " " << ref.id << " " << ref.line << "\n";
    }
    for (const check::ObjectTemplate& t : m.object_templates) {
        for (const check::FieldUse& use : t.uses) {
            out << "use " << use.first << " " << use.count << "\n";
        }
        for (const check::Cell& field : t.field) {
            out << "field " << cell_text(field) << "\n";
        }
    }
    for (const check::Cell& c : m.vector_constants) {
        out << "vector " << cell_text(c) << "\n";
    }
    for (const check::Cell& c : m.real_constants) {
        out << "real " << cell_text(c) << "\n";
    }
    for (const auto* uses : {&m.real_constant_uses, &m.vector_constant_uses}) {
        for (const check::ConstantUses& use : *uses) {
            out << "uses " << use.count << ":";
            for (const check::Line line : use.lines) {
                out << " " << line;
            }
            out << "\n";
        }
    }
    const check::LengthStats& l = m.lengths;
    out << "lengths " << l.measured << " " << l.unknown << " " << bits(l.least) << " " << bits(l.greatest) << " "
        << bits(l.sum) << "\n";
    out << "counts " << m.object_count << " " << m.connection_count << " " << m.vertex_count << " "
        << m.variable_vector_count << " " << m.triangle_count << " " << m.last_line << "\n";
    return out.str();
}

// Everything a check shows and keeps: the diagnostics with what each is
// about, the summary, the OBJ export and the model's records.
std::string shown(const Checked& c)
{
    std::string out = model_text(c.result->model);
    for (const language::DiagnosticRecord& r : c.records) {
        out += r.text + " [" + std::to_string(static_cast<int>(r.subject.kind)) + " " +
               std::to_string(r.subject.index) + "]\n";
    }
    std::ostringstream obj;
    check::write_obj(obj, c.result->model);
    return out + c.summary + obj.str();
}

// The text of the block that starts at the first occurrence of `head_and_more`,
// to and with its closing line.
std::string block_at(const std::string& t, const std::string& head_and_more)
{
    const std::size_t at = t.find(head_and_more);
    EXPECT_NE(at, std::string::npos) << head_and_more;
    const bool nested = head_and_more[0] == '\t';
    const std::size_t end = t.find(nested ? "\n\t}\n" : "\n}\n", at);
    return t.substr(at, end + (nested ? 4 : 3) - at);
}

// The text with the first number of the second lattice object's position
// (after its width) replaced by `number`.
std::string set_position_number(const std::string& t, const std::string& number)
{
    const std::string width = "constant real{\"ball width\"} * ";
    const std::size_t second = t.find(width, t.find(width, t.find("\"ball 0_0\" }")) + 1);
    EXPECT_NE(second, std::string::npos);
    const std::size_t at = second + width.size();
    const std::size_t end = t.find(' ', at);
    return t.substr(0, at) + number + t.substr(end);
}

const std::string object_2_3 =
    "object\n{\n\ttemplate\t{ \"ball\" }\n\tposition {\tconstant vector{\"ball position\"} + "
    "vector {\n\t\t\t\tconstant real{\"ball width\"} * -0.000000";
const std::string spring_0_0 = "connection\n{\n\ttemplate\t{ \"ball\" }\n\tconnect\t\t{ \"ball 0_0\", \"ball 0_1\" }";
const std::string first_vertex = "\tvertex\n\t{\n\t\tmount\t\t{ variable vector{\"ball 0_0\"} }";
const std::string first_triangle = "\ttriangle\n\t{\n\t\ttemplate\t{ \"ball triangle\" }";

struct Case {
    const char* name;
    std::function<std::string(const std::string&)> edit;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<Case> cases()
{
    return {
        {"Sound", [](const std::string& t) { return t; }},
        {"TurnedAndStretched",
         [](const std::string& t) {
             // Every term of every position counts: no unit is along an axis.
             std::string edited = replace_once(t, "{ \"ball x axis\" }\n\texpression\t{ vector { 1, 0, 0 } }",
                                               "{ \"ball x axis\" }\n\texpression\t{ vector { 1, 0.3, 1 } }");
             edited = replace_once(edited, "{ \"ball y axis\" }\n\texpression\t{ vector { 0, 1, 0 } }",
                                   "{ \"ball y axis\" }\n\texpression\t{ vector { 0.2, 1, 0.1 } }");
             edited = replace_once(edited, "{ \"ball angular velocity\" }\n\texpression\t{ vector { 0, 0, 0 } }",
                                   "{ \"ball angular velocity\" }\n\texpression\t{ vector { 0.1, 2, 3 } }");
             return set_real(set_real(edited, "width", "1.7"), "depth", "0.3");
         }},
        {"NumberInAPositionChanged", [](const std::string& t) { return set_position_number(t, "12.5"); }},
        {"NumberInAPositionNegativeZero", [](const std::string& t) { return set_position_number(t, "-0.000000"); }},
        {"NumberInAPositionOverflows", [](const std::string& t) { return set_position_number(t, "1e308 * 1e10"); }},
        {"NumberInAPositionHuge", [](const std::string& t) { return set_position_number(t, "1e308"); }},
        {"NumberInAPositionSubnormal", [](const std::string& t) { return set_position_number(t, "2.5e-320"); }},
        {"NumberWithABadExponent", [](const std::string& t) { return set_position_number(t, "0.7e"); }},
        {"VelocityOverflows",
         [](const std::string& t) {
             return replace_once(t, "\"ball angular velocity\" }\n\texpression\t{ vector { 0, 0, 0 } }",
                                 "\"ball angular velocity\" }\n\texpression\t{ vector { 1e300, 1e300, 1e300 } }");
         }},
        {"ConnectionToAnUndefinedNode",
         [](const std::string& t) {
             return replace_once(
                 t, "\tconnect\t\t{ \"ball 0_0\", \"ball 0_1\" }", "\tconnect\t\t{ \"ball 0_0\", \"ball 9_9\" }");
         }},
        {"ConnectionLengthMeasuresOthers",
         [](const std::string& t) {
             return replace_once(t, "object{\"ball 0_0\"}.position - object{\"ball 0_1\"}.position",
                                 "object{\"ball 0_0\"}.position - object{\"ball 1_1\"}.position");
         }},
        {"ConnectionNamedOtherwise",
         [](const std::string& t) { return replace_once(t, "\"ball 0_0->0_1\"", "\"ball 0_0->0_2\""); }},
        {"ConnectionJoinsItself",
         [](const std::string& t) {
             const std::string edited = replace_once(
                 t, "\tconnect\t\t{ \"ball 0_0\", \"ball 0_1\" }", "\tconnect\t\t{ \"ball 0_0\", \"ball 0_0\" }");
             return replace_once(edited, "object{\"ball 0_0\"}.position - object{\"ball 0_1\"}.position",
                                 "object{\"ball 0_0\"}.position - object{\"ball 0_0\"}.position");
         }},
        {"ObjectDefinedTwice",
         [](const std::string& t) {
             const std::string block = block_at(t, object_2_3);
             return replace_once(t, block, block + "\n" + block);
         }},
        {"ConnectionGivenTwice",
         [](const std::string& t) {
             const std::string block = block_at(t, spring_0_0);
             return replace_once(t, block, block + "\n" + block);
         }},
        {"ConnectionBeforeTheObjects",
         [](const std::string& t) {
             const std::string block = block_at(t, spring_0_0);
             return replace_once(replace_once(t, block, ""), object_2_3, block + "\n" + object_2_3);
         }},
        {"VertexDefinedTwice",
         [](const std::string& t) {
             const std::string block = block_at(t, first_vertex);
             return replace_once(t, block, block + "\n" + block);
         }},
        {"VertexOfTheCentre",
         [](const std::string& t) { return replace_once(t, "\"ball vx 0_0\"", "\"ball vx center\""); }},
        {"TriangleOnAnUndefinedVertex",
         [](const std::string& t) {
             return replace_once(t, "vertex\t{\"ball vx 1_0\"}", "vertex\t{\"ball vx 9_0\"}");
         }},
        {"TriangleTurnedOver",
         [](const std::string& t) {
             return replace_once(t, "\t\t\tvertex\t{\"ball vx 1_0\"},\n\t\t\tvertex\t{\"ball vx 1_1\"},",
                                 "\t\t\tvertex\t{\"ball vx 1_1\"},\n\t\t\tvertex\t{\"ball vx 1_0\"},");
         }},
        {"SpacingChangedInOneBlock",
         [](const std::string& t) {
             return replace_once(t, "\tconnect\t\t{ \"ball 0_0\"", "\tconnect  { \"ball 0_0\"");
         }},
        {"ObjectNotClosedBeforeAWholeBlock",
         [](const std::string& t) {
             return replace_once(t, "\tname\t\t{ \"ball 2_3\" }\n}\n", "\tname\t\t{ \"ball 2_3\" }\n");
         }},
        {"PositionNotClosed",
         [](const std::string& t) {
             return replace_once(
                 t, "constant vector{\"ball z unit\"}.z } }\n", "constant vector{\"ball z unit\"}.z }\n");
         }},
        // The value runs to the brace that matches, over the blocks after it.
        {"SettingWithAnOpenBrace",
         [](const std::string& t) { return replace_once(t, "air\t\t\t{ 0.1 }", "air\t\t\t{ { { 0.1 }"); }},
        // A vertex of the camera's where an object should have closed: a
        // field of the object's, unknown there, not a block.
        {"VertexAfterAnUnclosedObject",
         [](const std::string& t) {
             const std::string vertex = block_at(t, "\tvertex\n\t{\n\t\tmount\t\t{ variable vector{\"ball 1_1\"} }");
             return replace_once(replace_once(t, vertex, ""), "\tname\t\t{ \"ball center\" }\n}\n",
                                 "\tname\t\t{ \"ball center\" }\n" + vertex);
         }},
        {"CameraHeadLost", [](const std::string& t) { return replace_once(t, "\ncamera\n{", "\ncxmera\n{"); }},
        {"TriangleBeforeTheCamera",
         [](const std::string& t) {
             const std::string block = block_at(t, first_triangle);
             return replace_once(replace_once(t, block, ""), "\ncamera\n{", "\n" + block + "\ncamera\n{");
         }},
        {"DefinitionsAtTheEnd",
         [](const std::string& t) {
             const std::size_t first_object = t.find("\nobject\n{") + 1;
             return t.substr(first_object) + t.substr(0, first_object);
         }},
        {"TwoBodiesOneAfterTheOther",
         [](const std::string& t) {
             // A second body, its names and stencils of another prefix.
             const std::string moon = generate(3, 5, "moon");
             return t + moon.substr(moon.find("\nobject\n{") + 1);
         }},
    };
}

class WholeBlocks : public testing::TestWithParam<Case> {};

TEST_P(WholeBlocks, ReadAsTheirTokensWouldBe)
{
    const std::string text = GetParam().edit(generate(6, 8));
    const Checked whole = check_text(text, "doc", {.whole_blocks = true, .keep_constant_uses = true});
    const Checked tokens = check_text(text, "doc", {.whole_blocks = false, .keep_constant_uses = true});
    EXPECT_EQ(shown(whole), shown(tokens));
    // Triangles checked as they arrive, without their records kept: the
    // same diagnostics and summary.
    EXPECT_EQ(told(check_text(text, "doc", {.whole_blocks = true, .keep_triangles = false})), told(tokens));
    EXPECT_EQ(told(check_text(text, "doc", {.whole_blocks = false, .keep_triangles = false})), told(tokens));
    EXPECT_EQ(tokens.result->whole_blocks, 0u);
    // The sound document's blocks but for the first of each stencil
    // (and the centre, which none fits) are read whole.
    if (std::string(GetParam().name) == "Sound") {
        const check::Model& m = whole.result->model;
        const std::uint64_t blocks =
            m.object_count + m.connection_count + m.variable_vector_count + m.vertex_count + m.triangle_count;
        EXPECT_GE(whole.result->whole_blocks + 8, blocks);
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, WholeBlocks, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// A document of many pieces, lexed on several threads that each learn their
// stencils, with damage spread over it: the same, whoever lexes it.
TEST(WholeBlocks, ManyPiecesOnManyLexers)
{
    std::string text = generate(30, 40);
    text = set_position_number(text, "1e308");
    text = replace_once(text, "\"ball 12_7\" }\n}", "\"ball 12_7\" }\n");
    text = replace_once(text, "\"ball vx 20_1\"", "\"ball vx 20_1");
    text = replace_once(text, "vertex\t{\"ball vx 1_0\"}", "vertex\t{\"ball vx 99_0\"}");
    const std::string reference =
        shown(check_text(text, "doc", {.workers = 1, .whole_blocks = false, .keep_constant_uses = true}));
    for (const unsigned workers : {1u, 4u}) {
        const Checked whole =
            check_text(text, "doc", {.workers = workers, .whole_blocks = true, .keep_constant_uses = true});
        EXPECT_EQ(shown(whole), reference) << "workers " << workers;
        EXPECT_GT(whole.result->whole_blocks, 10000u);
        EXPECT_EQ(told(check_text(text, "doc", {.workers = workers, .whole_blocks = true, .keep_triangles = false})),
                  told(whole))
            << "workers " << workers;
    }
}

// Pieces so small that their ends fall inside blocks, names and numbers,
// and a carriage return and its line feed fall apart: the same document,
// read the same, on one lexer and on several.
TEST(WholeBlocks, AnyPieceSizeReadsTheSame)
{
    std::string text = generate(4, 6);
    text = replace_once(text, "\"ball 2_3\" }\n}", "\"ball 2_3\" }\n");
    text = replace_once(text, "\"ball vx 1_1\"", "\"ball vx 1_1");
    // Bytes the lexer cannot read: inside a spring's block, and before the
    // head of another's, where the reader may be inside a block or between
    // two when the problem comes out.
    text = replace_once(text, "{ \"ball 0_0\", \"ball 1_1\" }\n", "{ \"ball 0_0\", \"ball 1_1\" } \xca\xfe\n");
    text = replace_once(text, "}\n\nconnection\n{\n\ttemplate\t{ \"ball\" }\n\tconnect\t\t{ \"ball 0_1\"",
                        "}\n$$\nconnection\n{\n\ttemplate\t{ \"ball\" }\n\tconnect\t\t{ \"ball 0_1\"");
    // A block head the reader looks past, into the next line, to find it
    // is not followed by its brace, and there meets bytes it cannot read:
    // with the next line in the next piece, the two problems come out in
    // the order they do in one.
    text = replace_once(text, "connection\n{\n\ttemplate\t{ \"ball\" }\n\tconnect\t\t{ \"ball 1_0\"",
                        "connection\n\x85\x85\x85\x85"
                        "ate\t{ \"ball\" }\n\tconnect\t\t{ \"ball 1_0\"");
    // An object without its name, which the reader says as the block
    // closes, and bytes it cannot read after the closing brace: when that
    // line ends a piece, the problem of the bytes still comes out after the
    // block's, at the token it stands before.
    text = replace_once(text, "\tname\t\t{ \"ball 3_4\" }\n}\n", "}\xf6\xee\n");
    std::string crlf;
    for (const char c : text) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    for (const std::string* doc : {&text, &crlf}) {
        const std::string reference =
            shown(check_text(*doc, "doc", {.workers = 1, .whole_blocks = false, .keep_constant_uses = true}));
        for (const std::size_t piece_bytes : {1u, 2u, 7u, 61u, 1000u}) {
            for (const unsigned workers : {1u, 3u}) {
                const Checked whole = check_text(
                    *doc, "doc",
                    {.workers = workers, .whole_blocks = true, .keep_constant_uses = true, .piece_bytes = piece_bytes});
                EXPECT_EQ(shown(whole), reference) << "pieces of " << piece_bytes << ", workers " << workers;
            }
        }
    }
}

}  // namespace
