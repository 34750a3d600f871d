// The page's data: base64 and JSON text as the page reads them, the spring
// kinds read from the generated names, and the data the adapter builds from
// a checked document, with each problem tied to its element.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <tuple>

#include "check/export/html_export.hpp"
#include "check/export/viewer_adapter.hpp"
#include "check/model/model.hpp"
#include "support.hpp"

using namespace check_test;
using check::view::SpringKind;
using Subject = check::SubjectKind;

namespace {

// The inputs run from 0 to 5 bytes, so the last group holds one, two or three bytes and the text
// ends in "==", "=" or no padding. Empty input gives empty text, not padding.
TEST(PageText, Base64OfEveryTailLength)
{
    // The last case is built with an explicit length because its third byte is zero: made from the
    // bare literal, the string would stop after two bytes. Its first twelve bits are all ones,
    // which gives the two slashes.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xff\xfe\x00\x3e\x3f", 5), "//4APj8="},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(check::view::base64(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), text);
    }
}

TEST(PageText, JsonStringsStayInsideTheirScriptElement)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"a \"b\" \\c", "\"a \\\"b\\\" \\\\c\""},
        {"</script><!--", "\"\\u003c/script\\u003e\\u003c!--\""},
        {"tab\tline\n", "\"tab\\u0009line\\u000a\""},
        {"caf\xc3\xa9 & co", "\"caf\xc3\xa9 \\u0026 co\""},
    };
    for (const auto& [text, json] : cases) {
        EXPECT_EQ(check::view::json_string(text), json);
    }
}

TEST(PageText, WritesTheDataIntoThePageAsLittleEndianBase64)
{
    check::view::ViewerData data;
    data.title = "t</script>";
    data.positions = {1.0f, -2.0f, 0.5f};
    data.triangles = {0, 1, 0x0102};
    data.springs = {0, 1};
    data.spring_kinds = {SpringKind::pole};
    data.spring_flags = {1};
    data.bodies.push_back({});
    data.summary = {"doc: sound"};
    check::view::Problem problem;
    problem.text = "doc:3: error: no object named \"<b>&\"";
    data.problems.push_back(problem);
    std::ostringstream out;
    ASSERT_TRUE(check::view::write_html(out, data));
    const std::string page = out.str();
    EXPECT_EQ(page.find("@VIEWER_DATA@"), std::string::npos);
    EXPECT_EQ(page.find("@VIEWER_TEXT@"), std::string::npos);
    EXPECT_NE(page.find("<pre><bdi>doc:3: error: no object named \"&lt;b&gt;&amp;\"</bdi>\n</pre>"), std::string::npos);
    EXPECT_EQ(page.find("</script>"), page.find("</script>", page.find("id=\"viewer-data\"")));
    // 1.0f = 3f800000, -2.0f = c0000000, 0.5f = 3f000000, least byte first.
    EXPECT_NE(page.find("\"positions\":\"AACAPwAAAMAAAAA/\""), std::string::npos);
    // Mass indices in two bytes each while every mass fits in them.
    EXPECT_NE(page.find("\"indexBytes\":2,\n\"triangles\":\"AAABAAIB\""), std::string::npos);
    EXPECT_NE(page.find("\"kinds\":\"BA==\""), std::string::npos);
    // The flags go as the list of flagged indices: spring 0.
    EXPECT_NE(page.find("\"springs\":\"AAAAAA==\",\"triangles\":\"\"}"), std::string::npos);
    EXPECT_NE(page.find("\"summary\":[\"doc: sound\"]"), std::string::npos);
    EXPECT_NE(page.find("\"title\":\"t\\u003c/script\\u003e\""), std::string::npos);
    // Without JavaScript the page shows the problems and the summary as
    // text, each line's names isolated from the words about them.
    EXPECT_NE(page.find("<pre><bdi>doc: sound</bdi>\n</pre>"), std::string::npos);

    std::ostringstream broken;
    broken.setstate(std::ios::badbit);
    EXPECT_FALSE(check::view::write_html(broken, data));
}

// Mass indices take the fewest bytes that hold the last mass's index.
TEST(PageText, MassIndicesTakeTheFewestBytesThatHoldThem)
{
    const std::tuple<std::size_t, std::uint32_t, const char*> cases[] = {
        {0x10000, 0xffff, "\"indexBytes\":2,\n\"triangles\":\"//8=\""},
        {0x10001, 0x10000, "\"indexBytes\":3,\n\"triangles\":\"AAAB\""},
        {0x1000001, 0x1000000, "\"indexBytes\":4,\n\"triangles\":\"AAAAAQ==\""},
    };
    for (const auto& [masses, last, text] : cases) {
        check::view::ViewerData data;
        data.positions.assign(3 * masses, 0.0f);
        data.triangles = {last};
        data.bodies.push_back({});
        std::ostringstream out;
        ASSERT_TRUE(check::view::write_html(out, data));
        EXPECT_NE(out.str().find(text), std::string::npos) << masses;
    }
}

// Two names with the same prefix and i_j parts are compared part by part: the same i gives ring,
// the same j gives across, and both different gives diagonal. The parts need not be neighbours, as
// 2_9 and 2_0 still make a ring. Centre is found with the ends in either order. A node with
// itself, an end other than 1 or 2, a stray character, unlike prefixes, or centre with end all
// fall to other.
TEST(SpringKinds, FromTheGeneratedPartsOfTheEndsNames)
{
    const std::tuple<const char*, const char*, SpringKind> cases[] = {
        {"ball 2_3", "ball 2_4", SpringKind::ring},
        {"my big ball 2_9", "my big ball 2_0", SpringKind::ring},
        {"ball 0_0", "ball 1_1", SpringKind::diagonal},
        {"ball 1_0", "ball 0_1", SpringKind::diagonal},
        {"ball 0_3", "ball 1_3", SpringKind::across},
        {"ball 3_2", "ball center", SpringKind::centre},
        {"ball center", "ball 3_2", SpringKind::centre},
        {"ball 0_1", "ball end1", SpringKind::pole},
        {"ball 4_1", "ball end2", SpringKind::pole},
        {"ball 0_1", "ball end3", SpringKind::other},
        {"ball 0_0", "ball 0_0", SpringKind::other},
        {"ball a_1", "ball 1_1", SpringKind::other},
        {"ball 1_1", "ball 1_1x", SpringKind::other},
        {"ball 1_1", "bell 1_2", SpringKind::other},
        {"ball center", "ball end1", SpringKind::other},
        {"spring", "ball 1_1", SpringKind::other},
        // Far beyond the other names, a node's name is kept as text; its parts are read again.
        {"ball 1_1", "ball 1_99999", SpringKind::ring},
    };
    check::Model model;
    for (const auto& [a, b, kind] : cases) {
        // Both ends go into the table of object names, since spring_kind gets that table and two
        // ids, not the texts, and has to recover the parts from what the table kept.
        const check::Id ia = model.intern(check::Kind::object, a), ib = model.intern(check::Kind::object, b);
        EXPECT_EQ(check::spring_kind(model.names[check::Kind::object], ia, ib), kind) << a << " -> " << b;
    }
}

// A document checked with its diagnostics' records kept, and the page's data.
struct Viewed {
    std::vector<check::DiagnosticRecord> records;
    check::view::ViewerData data;
};
// With `simulated` above zero, the motion over that time is simulated and
// kept as a page keeps it.
Viewed view_of(const std::string& text, std::uint64_t limit = 100, double simulated = 0.0)
{
    Viewed v;
    check::MemorySource source(text);
    check::Diagnostics diagnostics("doc", nullptr, limit);
    diagnostics.keep_records();
    auto result = check::check_document(source, diagnostics);
    if (simulated > 0.0) {
        result->simulation = check::simulate(
            *result, diagnostics, simulated, 1, {}, check::view::motion_frames(result->model.object_count));
    }
    v.data = check::viewer_data(*result, diagnostics,
                                check::make_report(*result, diagnostics, diagnostics.document_name(),
                                                   check::judge(*result, diagnostics, false)));
    v.records = diagnostics.records();
    return v;
}

// Counts the entries equal to 1 exactly, the value the tests expect of a flagged element.
std::size_t flags(const std::vector<std::uint8_t>& f)
{
    return static_cast<std::size_t>(std::count(f.begin(), f.end(), 1));
}

TEST(ViewerData, HoldsEveryMassTriangleAndSpringOfASoundBody)
{
    // With 3 stacks of 4 slices there are 12 lattice nodes, and the centre and two ends make 15
    // masses. The expected sizes below all follow from these numbers.
    const int stacks = 3, slices = 4, nodes = stacks * slices;
    const std::string text = generate(stacks, slices);
    const Viewed v = view_of(text);
    const check::view::ViewerData& d = v.data;
    EXPECT_TRUE(v.records.empty());
    EXPECT_TRUE(d.problems.empty());
    // Three coordinates a mass: 3 * 15 = 45 floats.
    EXPECT_EQ(d.positions.size(), 3u * (nodes + 3));
    // Two triangles a node, the caps included, and three corners each: 24 triangles, 72 indices.
    EXPECT_EQ(d.triangles.size(), 3u * 2 * nodes);
    // Two ends a spring: 4 * (5 * 3 - 1) = 56 springs, 112 indices. The kinds listed next add up
    // to the same number: 12 + 16 + 8 + 12 + 8 = 56.
    EXPECT_EQ(d.springs.size(), 2u * slices * (5 * stacks - 1));
    const std::pair<SpringKind, int> kinds[] = {{SpringKind::ring, nodes},
                                                {SpringKind::diagonal, 2 * (stacks - 1) * slices},
                                                {SpringKind::across, (stacks - 1) * slices},
                                                {SpringKind::centre, nodes},
                                                {SpringKind::pole, 2 * slices}};
    for (const auto& [kind, count] : kinds) {
        EXPECT_EQ(std::count(d.spring_kinds.begin(), d.spring_kinds.end(), kind), count);
    }
    // Corners are mass indices, not offsets into the floats, so they stay below 15 here rather
    // than 45.
    for (std::uint32_t m : d.triangles) {
        EXPECT_LT(m, d.positions.size() / 3);
    }
    for (std::uint32_t m : d.springs) {
        EXPECT_LT(m, d.positions.size() / 3);
    }
    EXPECT_EQ(flags(d.mass_flags) + flags(d.spring_flags) + flags(d.triangle_flags), 0u);
    ASSERT_EQ(d.bodies.size(), 1u);
    EXPECT_EQ(d.bodies[0].name, "ball");
    EXPECT_EQ(d.bodies[0].mass_count * 3, d.positions.size());
    EXPECT_TRUE(d.have_camera);
    EXPECT_EQ(d.mount[2], 10.0f);
    EXPECT_EQ(d.window[0], 300.0f);
    // The summary as the terminal has it.
    const Checked c = check_text(text, "doc");
    std::string summary;
    for (const std::string& line : d.summary) {
        // The page keeps the summary as lines without their ends, so each newline is put back
        // before comparing with the terminal's text.
        summary += line + '\n';
    }
    EXPECT_EQ(summary, c.summary);
}

// The start of the k-th (from 0) occurrence of `head`.
std::size_t block_at(const std::string& text, const std::string& head, int k)
{
    // npos stands for no hit yet. For k = 2 in a text with at least three occurrences, the
    // searches start at 0, then one past the first hit, then one past the second.
    std::size_t at = std::string::npos;
    for (int i = 0; i <= k; ++i) {
        at = text.find(head, at == std::string::npos ? 0 : at + 1);
    }
    EXPECT_NE(at, std::string::npos);
    return at;
}

// Exchanges two whole lines, each with its newline, so corners (a, b, c) become (b, a, c) and the
// triangle turns over. Neither the length of the text nor its line count changes, so later blocks
// keep their places.
std::string swap_first_two_vertices(const std::string& text, int k)
{
    const std::size_t first = text.find("\t\t\tvertex", block_at(text, "\ttriangle\n\t{", k));
    const std::size_t second = text.find("\t\t\tvertex", first + 1);
    const std::size_t end = text.find('\n', second) + 1;
    return text.substr(0, first) + text.substr(second, end - second) + text.substr(first, second - first) +
           text.substr(end);
}

// Puts two mass lines at the top of the k-th object block. Adding two makes the field repeat
// whether or not the block already gives its own.
std::string double_mass_field(const std::string& text, int k)
{
    // The head searched for begins with a newline. Starting 8 characters on lands on the brace, so
    // the newline found is the one that ends the brace's line, and the insertion goes just inside
    // the block.
    const std::size_t at = text.find('\n', block_at(text, "\nobject\n{", k) + 8) + 1;
    return text.substr(0, at) + "\tmass\t\t{ 1 }\n\tmass\t\t{ 1 }\n" + text.substr(at);
}

struct Damage {
    // Also becomes the test's name suffix, so it has to be unique in the table and a valid part of
    // a test name.
    const char* name;
    // A plain function pointer, so the lambdas in the table can capture nothing.
    std::string (*edit)(const std::string&);
    const char* fragment;  // of the problem looked at
    Subject subject;
    // Compared for a mass, spring or triangle alone; for the constant it is a filler.
    std::uint32_t index;
};

// googletest finds this by argument lookup and prints the damage's name for a parameter instead of
// its raw bytes.
void PrintTo(const Damage& damage, std::ostream* os)
{
    *os << damage.name;
}

class ProblemSubjects : public ::testing::TestWithParam<Damage> {};

TEST_P(ProblemSubjects, TieTheProblemToTheBlockHoldingItsLine)
{
    const Damage& damage = GetParam();
    const Viewed v = view_of(damage.edit(generate(3, 6)));
    const check::view::ViewerData& d = v.data;
    // Below the limit, problems and records match one for one; a check that hits the limit can
    // list an extra closing entry instead.
    ASSERT_EQ(d.problems.size(), v.records.size());
    const auto hit = std::find_if(d.problems.begin(), d.problems.end(), [&](const check::view::Problem& p) {
        return p.text.find(damage.fragment) != std::string::npos;
    });
    ASSERT_NE(hit, d.problems.end()) << damage.fragment;
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the document's name.
    EXPECT_EQ(hit->text.rfind("doc:", 0), 0u);
    EXPECT_FALSE(hit->warning);
    EXPECT_EQ(hit->subject, damage.subject);
    // Constants have no flag array, so the pointer stays null for them, and the test then demands
    // that no element at all is flagged.
    const std::vector<std::uint8_t>* flagged = damage.subject == Subject::mass       ? &d.mass_flags
                                               : damage.subject == Subject::spring   ? &d.spring_flags
                                               : damage.subject == Subject::triangle ? &d.triangle_flags
                                                                                     : nullptr;
    if (flagged != nullptr) {
        EXPECT_EQ(hit->index, damage.index);
        ASSERT_LT(damage.index, flagged->size());
        EXPECT_EQ((*flagged)[damage.index], 1);
    } else {
        EXPECT_EQ(flags(d.mass_flags) + flags(d.spring_flags) + flags(d.triangle_flags), 0u);
    }
}

// Indices count blocks of a kind from 0 in document order, so damage to triangle block 7 or object
// block 5 is expected at that same index.
const Damage damages[] = {
    {"ParallelYAxis", [](const std::string& t) { return replace_once(t, "vector { 0, 1, 0 }", "vector { 2, 0, 0 }"); },
     "is parallel to the x axis", Subject::constant, 0},
    {"SwappedTriangle", [](const std::string& t) { return swap_first_two_vertices(t, 7); }, "runs clockwise",
     Subject::triangle, 7},
    {"SpringJoinedTwice",
     [](const std::string& t) {
         return replace_once(
             t, "connect\t\t{ \"ball 0_0\", \"ball 1_1\" }", "connect\t\t{ \"ball 0_0\", \"ball 0_1\" }");
     },
     // The model keeps one spring a pair: the problem is about spring 0, which the block joins again.
     "are already joined", Subject::spring, 0},
    {"MassFieldTwice", [](const std::string& t) { return double_mass_field(t, 5); }, "is given twice", Subject::mass,
     5},
};
INSTANTIATE_TEST_SUITE_P(Damages, ProblemSubjects, ::testing::ValuesIn(damages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PageText, LineStepsAreRunsOfZigzagVarintSteps)
{
    // Steps 3, then 0, then -2 twice, then 200: zigzagged 6, 0, 3 and 400 (0x90 0x03), each with its count.
    const std::uint8_t bytes[] = {6, 1, 0, 1, 3, 2, 0x90, 0x03, 1};
    // The steps are differences in wrapping 64-bit arithmetic: from 1 to the largest value is -2,
    // the same step as from 3 to 1, so the two share a run. From there to 199 is 200.
    EXPECT_EQ(check::view::line_steps({3, 3, 1, -1ull, 199}), check::view::base64(bytes, sizeof bytes));
    EXPECT_EQ(check::view::line_steps({}), "");
}

TEST(PageText, WritesTheIndexApartFromTheData)
{
    check::view::ViewerData data;
    data.positions = {0, 0, 0};
    data.bodies.push_back({});
    // Runs of node names go as [prefix, i, j, count]; a name its parts do not write again stays whole.
    data.index.mass_names = {"ball center", "a \"b\"", "my ball 2_3", "my ball 2_4", "my ball 2_5", "x 1_01", "x 3_0"};
    data.index.mass_lines = {5, 9};
    // Values go as runs of equal ones, [value, count], null for none.
    data.index.mass_values = {10, 10, std::numeric_limits<float>::quiet_NaN()};
    data.index.mass_radii = {0.5};
    std::ostringstream out;
    ASSERT_TRUE(check::view::write_html(out, data));
    const std::string page = out.str();
    EXPECT_EQ(page.find("@VIEWER_INDEX@"), std::string::npos);
    const std::size_t index = page.find("id=\"viewer-index\">");
    ASSERT_NE(index, std::string::npos);
    EXPECT_GT(index, page.find("id=\"viewer-data\">"));
    EXPECT_EQ(
        page.find("{\"masses\":{\"names\":[\"ball center\",\"a \\\"b\\\"\",[\"my ball\",2,3,3],\"x 1_01\",[\"x\",3,0,1]"
                  "],\n\"lines\":\"" +
                  check::view::line_steps({5, 9}) +
                  "\",\"mass\":[[10,2],[null,1]],\"radius\":[[0.5,1]],\"velocity\":[[],[],[]]}"),
        index + std::string("id=\"viewer-index\">").size());
}

// The masses' names and lines, and the lines of the springs and triangles,
// are those of their blocks; the springs run as their connect fields do.
TEST(ViewerData, NamesAndLinesOfEveryElement)
{
    const std::string text = generate(3, 4);
    const Viewed v = view_of(text);
    const check::view::ViewerData& d = v.data;
    const check::view::ViewerIndex& ix = d.index;
    // Turns an offset into a line number counted from 1, by the newlines before it.
    const auto line_of = [&](std::size_t at) {
        return static_cast<std::uint64_t>(
            std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1);
    };
    // These are assertions that stop the test because the loops below use one list's length to
    // index another.
    ASSERT_EQ(ix.mass_names.size(), d.positions.size() / 3);
    ASSERT_EQ(ix.mass_lines.size(), ix.mass_names.size());
    ASSERT_EQ(ix.spring_lines.size(), d.spring_kinds.size());
    ASSERT_EQ(ix.triangle_lines.size(), d.triangles.size() / 3);
    EXPECT_TRUE(ix.unnamed_springs.empty());
    for (std::size_t m = 0; m < ix.mass_names.size(); ++m) {
        // Including the closing brace on the next line picks out the object's own name field, not
        // the many places that refer to the node.
        const std::size_t name = text.find("name\t\t{ \"" + ix.mass_names[m] + "\" }\n}");
        ASSERT_NE(name, std::string::npos) << ix.mass_names[m];
        // The head found starts at the newline before "object"; one more character moves onto the
        // head's own line.
        EXPECT_EQ(ix.mass_lines[m], line_of(text.rfind("\nobject\n{", name) + 1)) << ix.mass_names[m];
    }
    // Samples springs 0, 7 and so on up to 49 of the 56. A spring's line is that of its connect
    // field, whereas a mass or triangle has the line of its block's head.
    for (std::size_t s = 0; s < ix.spring_lines.size(); s += 7) {
        const std::string connect = "connect\t\t{ \"" + ix.mass_names[d.springs[2 * s]] + "\", \"" +
                                    ix.mass_names[d.springs[2 * s + 1]] + "\" }";
        EXPECT_EQ(ix.spring_lines[s], line_of(text.find(connect))) << connect;
    }
    for (int t : {0, 5, 23}) {
        EXPECT_EQ(ix.triangle_lines[t], line_of(block_at(text, "\ttriangle\n\t{", t) + 1));
    }
    // A spring given another name is named by its ends.
    const Viewed renamed = view_of(replace_once(text, "name\t\t{ \"ball 0_0->0_1\" }", "name\t\t{ \"strut\" }"));
    // The renamed spring is the first connection, so its index is 0; the braces make a list
    // holding that one index, not an empty one.
    EXPECT_EQ(renamed.data.index.unnamed_springs, std::vector<std::uint32_t>{0});
}

TEST(ViewerData, EachBodysDocumentCountsAndRadius)
{
    // 0.125 is exact in binary, so the float can be compared for equality.
    const std::string text = replace_once(generate(3, 4), "radius\t\t{ 0.2 }", "radius\t\t{ 0.125 }");
    const Viewed v = view_of(text);
    ASSERT_EQ(v.data.bodies.size(), 1u);
    const check::view::Body& b = v.data.bodies[0];
    EXPECT_EQ(b.radius, 0.125f);
    EXPECT_EQ(b.document_masses, 15u);
    EXPECT_EQ(b.document_triangles, 24u);
    EXPECT_EQ(b.document_springs, 4u * 14);
    EXPECT_EQ(v.data.document_masses, 15u);
    EXPECT_TRUE(v.data.open_edges.empty());
    // With the y axis along x only the centre has a place; the counts stay the document's.
    const Viewed flat = view_of(replace_once(text, "vector { 0, 1, 0 }", "vector { 2, 0, 0 }"));
    EXPECT_EQ(flat.data.bodies[0].mass_count, 1u);
    EXPECT_EQ(flat.data.bodies[0].document_masses, 15u);
    EXPECT_EQ(flat.data.document_triangles, 24u);
}

// Cuts from the block's head through its closing line. A brace after a single tab closes the block
// itself, as the inner ones stand deeper. Triangles after the k-th move down one index.
std::string delete_triangle(const std::string& text, int k)
{
    const std::size_t at = block_at(text, "\ttriangle\n\t{", k);
    return text.substr(0, at) + text.substr(text.find("\n\t}\n", at) + 4);
}

// The edges of triangle t of the page's data, as unordered pairs.
std::vector<std::pair<std::uint32_t, std::uint32_t>> edges_of(const check::view::ViewerData& d, std::size_t t)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    for (int k = 0; k < 3; ++k) {
        // The remainder closes the loop: corners 5, 9, 2 give the edges (5, 9), (2, 9) and (2, 5),
        // smaller index first, so two triangles that run an edge in opposite ways still yield
        // equal pairs.
        const std::uint32_t a = d.triangles[3 * t + k], b = d.triangles[3 * t + (k + 1) % 3];
        edges.emplace_back(std::min(a, b), std::max(a, b));
    }
    return edges;
}

// A problem is about what it names: the hole's edges for a piece's
// V - E + F, both triangles of an edge run the same way twice, and the
// body for a constant of that body.
TEST(ViewerData, ProblemsNameTheirRealSubjects)
{
    const std::string text = generate(3, 6);
    {
        // Triangle 15 gone: its three edges are open, each in one triangle.
        const Viewed v = view_of(delete_triangle(text, 15));
        const check::view::ViewerData& d = v.data;
        const Viewed whole = view_of(text);
        auto hole = edges_of(whole.data, 15);
        std::sort(hole.begin(), hole.end());
        std::vector<std::pair<std::uint32_t, std::uint32_t>> open;
        for (std::size_t k = 0; k + 1 < d.open_edges.size(); k += 2) {
            open.emplace_back(
                std::min(d.open_edges[k], d.open_edges[k + 1]), std::max(d.open_edges[k], d.open_edges[k + 1]));
        }
        std::sort(open.begin(), open.end());
        EXPECT_EQ(open, hole);
        const auto euler = std::find_if(d.problems.begin(), d.problems.end(), [](const check::view::Problem& p) {
            return p.text.find("V - E + F") != std::string::npos;
        });
        ASSERT_NE(euler, d.problems.end());
        EXPECT_TRUE(euler->piece);
        EXPECT_TRUE(euler->triangles.empty());
        // The count is about the piece: the triangle it is reported at, at
        // the pole, is not flagged; only those beside the hole are.
        EXPECT_EQ(d.triangle_flags[euler->index], 0);
        EXPECT_EQ(flags(d.triangle_flags), 3u);
        ASSERT_EQ(euler->edges.size(), 6u);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> named;
        for (std::size_t k = 0; k < 6; k += 2) {
            named.emplace_back(
                std::min(euler->edges[k], euler->edges[k + 1]), std::max(euler->edges[k], euler->edges[k + 1]));
        }
        std::sort(named.begin(), named.end());
        EXPECT_EQ(named, hole);
        // "belongs to this triangle only": the edge itself, beside its triangle.
        for (const check::view::Problem& p : d.problems) {
            if (p.text.find("this triangle only") != std::string::npos) {
                EXPECT_FALSE(p.piece);
                ASSERT_EQ(p.edges.size(), 2u) << p.text;
                const auto e = edges_of(d, p.index);
                EXPECT_NE(std::find(e.begin(), e.end(),
                                    std::pair(std::min(p.edges[0], p.edges[1]), std::max(p.edges[0], p.edges[1]))),
                          e.end());
            }
        }
    }
    {
        // Triangle 7 turned: each edge it shares runs the same way in both.
        const Viewed v = view_of(swap_first_two_vertices(text, 7));
        int same_way = 0;
        for (const check::view::Problem& p : v.data.problems) {
            if (p.text.find("runs the same way") == std::string::npos) {
                continue;
            }
            ++same_way;
            ASSERT_EQ(p.triangles.size(), 1u) << p.text;
            ASSERT_EQ(p.edges.size(), 2u);
            const std::uint32_t pair[] = {p.index, p.triangles[0]};
            EXPECT_NE(std::find(std::begin(pair), std::end(pair), 7u), std::end(pair)) << p.text;
            const auto edge = std::pair(std::min(p.edges[0], p.edges[1]), std::max(p.edges[0], p.edges[1]));
            for (const std::uint32_t t : pair) {
                const auto e = edges_of(v.data, t);
                EXPECT_NE(std::find(e.begin(), e.end(), edge), e.end()) << "triangle " << t;
                EXPECT_EQ(v.data.triangle_flags[t], 1);
            }
        }
        EXPECT_EQ(same_way, 3);
    }
    {
        const Viewed v = view_of(replace_once(text, "expression\t{ 1 }", "expression\t{ -1 }"));
        const auto turned = std::find_if(v.data.problems.begin(), v.data.problems.end(),
                                         [](const check::view::Problem& p) { return p.subject == Subject::constant; });
        ASSERT_NE(turned, v.data.problems.end());
        EXPECT_EQ(turned->body, 0u) << turned->text;
    }
}

// A problem no block took is about the element of the block at its line;
// the radius's is about its template's masses, dt's about the body whose
// springs limit the step; a depend of a pair no spring joins names that
// pair.
TEST(ViewerData, ProblemsOfNoElementFindTheirPlace)
{
    const std::string text = generate(3, 6);
    const auto find = [](const check::view::ViewerData& d, const char* words) {
        const auto p = std::find_if(d.problems.begin(), d.problems.end(), [&](const check::view::Problem& q) {
            return q.text.find(words) != std::string::npos;
        });
        return p == d.problems.end() ? nullptr : &*p;
    };
    {
        const Viewed v = view_of(
            replace_once(text, "connect\t\t{ \"ball 0_1\", \"ball 1_2\" }", "connect\t\t{ \"ball 0_1\", \"b 10_O\" }"));
        const auto& names = v.data.index.mass_names;
        const auto end = static_cast<std::uint32_t>(std::find(names.begin(), names.end(), "ball 0_1") - names.begin());
        for (const char* words : {"no object named \"b 10_O\"", "the length measures"}) {
            const check::view::Problem* p = find(v.data, words);
            ASSERT_NE(p, nullptr) << words;
            EXPECT_EQ(p->masses, std::vector<std::uint32_t>{end}) << p->text;
        }
    }
    {
        // A radius that does not fit, and a dt longer than the step.
        std::string big = replace_once(text, "radius\t\t{ 0.2 }", "radius\t\t{ 0.5 }");
        big = replace_once(big, "dt\t\t\t{ 0.001 }", "dt\t\t\t{ 0.1 }");
        const Viewed v = view_of(big);
        const check::view::Problem* radius = find(v.data, "the spheres of joined masses overlap");
        ASSERT_NE(radius, nullptr);
        EXPECT_EQ(radius->body, 0u);
        EXPECT_TRUE(radius->body_masses);
        const check::view::Problem* dt = find(v.data, "is longer than the longest stable step");
        ASSERT_NE(dt, nullptr);
        EXPECT_EQ(dt->body, 0u);
        EXPECT_FALSE(dt->body_masses);
    }
    {
        // The spring between two nodes gone: the depends that name it.
        const Viewed whole = view_of(generate(6, 8));
        const std::string cut = generate(6, 8);
        const std::size_t name = cut.find("name\t\t{ \"ball 2_3->2_4\" }");
        ASSERT_NE(name, std::string::npos);
        const std::size_t start = cut.rfind("connection\n{", name), stop = cut.find("\n}\n", name) + 3;
        const Viewed v = view_of(cut.substr(0, start) + cut.substr(stop));
        const auto& names = v.data.index.mass_names;
        const auto at = [&](const char* n) {
            return static_cast<std::uint32_t>(std::find(names.begin(), names.end(), n) - names.begin());
        };
        const std::pair pair(std::min(at("ball 2_3"), at("ball 2_4")), std::max(at("ball 2_3"), at("ball 2_4")));
        int named = 0;
        for (const check::view::Problem& p : v.data.problems) {
            if (p.text.find("which no connection joins") != std::string::npos) {
                ++named;
                ASSERT_EQ(p.edges.size(), 2u) << p.text;
                EXPECT_EQ(std::pair(std::min(p.edges[0], p.edges[1]), std::max(p.edges[0], p.edges[1])), pair);
            }
        }
        EXPECT_GT(named, 0);
        for (const check::view::Problem& p : whole.data.problems) {
            EXPECT_EQ(p.text.find("which no connection joins"), std::string::npos) << p.text;
        }
    }
}

// What a pick shows of an element, and what find reaches beside masses.
TEST(ViewerData, ValuesVerticesAndConstants)
{
    const Viewed v = view_of(generate(3, 4));
    const check::view::ViewerIndex& ix = v.data.index;
    const std::size_t masses = v.data.positions.size() / 3, springs = v.data.spring_kinds.size();
    ASSERT_EQ(ix.mass_values.size(), masses);
    ASSERT_EQ(ix.mass_radii.size(), masses);
    ASSERT_EQ(ix.spring_k.size(), springs);
    ASSERT_EQ(ix.spring_damp.size(), springs);
    ASSERT_EQ(ix.spring_rest.size(), springs);
    for (std::size_t m = 0; m < masses; ++m) {
        EXPECT_EQ(ix.mass_values[m], 10.0f);
        EXPECT_EQ(ix.mass_radii[m], 0.2f);
        // A generated body starts at rest; its centre object gives no velocity.
        for (int k = 0; k < 3; ++k) {
            if (ix.mass_names[m] == "ball center") {
                EXPECT_TRUE(std::isnan(ix.velocity[k].at(m)));
            } else {
                EXPECT_EQ(ix.velocity[k].at(m), 0.0f) << ix.mass_names[m];
            }
        }
    }
    // A body given a velocity: each mass starts with it.
    const Viewed moving = view_of(
        replace_once(generate(3, 4), "vector { 0, 0, 0 } }\n}\n\n# angular", "vector { 2, 0, 0 } }\n}\n\n# angular"));
    ASSERT_EQ(moving.data.index.velocity[0].size(), masses);
    EXPECT_EQ(moving.data.index.velocity[0][1], 2.0f);
    EXPECT_EQ(moving.data.index.velocity[1][1], 0.0f);
    for (std::size_t s = 0; s < springs; ++s) {
        EXPECT_EQ(ix.spring_k[s], 10000.0f);
        EXPECT_EQ(ix.spring_damp[s], 500.0f);
        EXPECT_TRUE(std::isnan(ix.spring_rest[s])) << "a generated spring starts at rest";
    }
    // Each vertex "ball vx P" stands on the mass "ball P".
    ASSERT_EQ(ix.vertex_names.size(), 3u * 4 + 2);
    for (std::size_t k = 0; k < ix.vertex_names.size(); ++k) {
        std::string object = ix.vertex_names[k];
        object.replace(0, 8, "ball ");
        EXPECT_EQ(ix.mass_names.at(ix.vertex_masses[k]), object) << ix.vertex_names[k];
    }
    const auto width = std::find_if(ix.constants.begin(), ix.constants.end(),
                                    [](const check::view::ViewerIndex::Constant& c) { return c.name == "ball width"; });
    ASSERT_NE(width, ix.constants.end());
    EXPECT_EQ(width->size, 1);
    EXPECT_EQ(width->value[0], 1.0f);
    EXPECT_GT(width->line, 0u);
}

// A page keeps at most 100 states of the motion, fewer where they would
// make it too large: a 300 x 300 body's page holds fewer rather than grow
// past 50 MB, a 20 x 40 body's grows by at most 1.5 MB.
TEST(Motion, APageKeepsTheStatesItHasRoomFor)
{
    EXPECT_EQ(check::view::motion_frames(20 * 40 + 3), 100u);
    const std::uint64_t large = 300 * 300 + 3, kept = check::view::motion_frames(large);
    EXPECT_GT(kept, 1u);
    EXPECT_LT(kept, 100u);
    EXPECT_LE(kept * large * 8, 50'000'000u);
    EXPECT_EQ(check::view::motion_frames(20'000'000), 0u) << "not even two states fit";

    const std::string text = generate(20, 40);
    const Viewed still = view_of(text), moved = view_of(text, 100, 0.2);
    const check::view::Motion& m = moved.data.motion;
    ASSERT_TRUE(m.present);
    ASSERT_GE(m.frame_steps.size(), 2u);
    EXPECT_EQ(m.frame_steps.front(), 0u);
    EXPECT_LE(m.frame_steps.size(), 100u);
    const std::size_t masses = moved.data.positions.size() / 3;
    ASSERT_EQ(m.positions.size(), m.frame_steps.size() * 3 * masses);
    // The first state is the start, to within a step of the quantisation.
    for (std::size_t i = 0; i < 3 * masses; ++i) {
        const float span = m.high[i % 3] - m.low[i % 3];
        const float x = m.low[i % 3] + static_cast<float>(m.positions[i]) / 65535.0f * span;
        EXPECT_NEAR(x, moved.data.positions[i], span / 65535.0f + 1e-5f) << i;
    }
    std::ostringstream a, b;
    ASSERT_TRUE(check::view::write_html(a, still.data));
    ASSERT_TRUE(check::view::write_html(b, moved.data));
    EXPECT_LE(b.str().size(), a.str().size() + 1'500'000) << m.frame_steps.size() << " states";
    EXPECT_NE(b.str().find("\"frameSteps\":[0,"), std::string::npos);
}

// Only an export that shows them keeps the records: a plain check keeps none.
TEST(ViewerData, APlainCheckKeepsNoRecords)
{
    const std::string text = swap_first_two_vertices(generate(3, 6), 2);
    check::MemorySource source(text);
    check::Diagnostics diagnostics("doc", nullptr);
    auto result = check::check_document(source, diagnostics);
    // The damage was noticed, so the empty list below means that records were not kept, not that
    // there was nothing to record.
    EXPECT_GT(diagnostics.count(), 0u);
    EXPECT_TRUE(diagnostics.records().empty());
}

TEST(ViewerData, FlagsTheProblemsBeyondTheLimitAndListsTheLinesShown)
{
    // Three swapped triangles; only the first problem is shown.
    std::string text = generate(3, 6);
    // Each swap leaves the triangle blocks in their order, so the later indices still name the
    // blocks meant.
    for (int k : {2, 9, 20}) {
        text = swap_first_two_vertices(text, k);
    }
    const Viewed v = view_of(text, 1);
    // One problem in full, then the line that stands for the rest, which belongs to no element.
    ASSERT_EQ(v.data.problems.size(), 2u);
    EXPECT_EQ(v.data.problems[1].subject, Subject::none);
    EXPECT_NE(v.data.problems[1].text.find("more errors not shown"), std::string::npos);
    for (std::uint32_t k : {2u, 9u, 20u}) {
        // Flags do not depend on the limit: triangles 9 and 20 are marked although their problems
        // are not listed.
        EXPECT_EQ(v.data.triangle_flags[k], 1) << k;
    }
}

}  // namespace
