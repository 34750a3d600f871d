// The OBJ export has the surface's counts; the SVG export is well-formed XML
// showing the near side only.
#include <gtest/gtest.h>

#include <sstream>

#include "check/export/obj_export.hpp"
#include "check/export/svg_export.hpp"
#include "support.hpp"

using namespace check_test;

namespace {

// What read_obj gathers from an OBJ text: how many v, f and o records it has, the vertex numbers
// of each face as written (OBJ counts them from 1), and the name on the last o line.
struct Counts {
    int v = 0, f = 0, o = 0;
    std::vector<std::vector<int>> faces;
    std::string name;
};

// Reads line by line and sorts each line by its first word. Lines with another tag, and blank
// ones, are passed over, so they neither count nor fail.
Counts read_obj(const std::string& text)
{
    Counts c;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string tag;
        fields >> tag;
        if (tag == "v") {
            ++c.v;
        } else if (tag == "f") {
            ++c.f;
            std::vector<int> f;
            // Reading stops at the first thing that is not an integer. A corner written as 4/1/1
            // would therefore leave a short list, which the test for three corners per face
            // catches.
            for (int i; fields >> i;) {
                f.push_back(i);
            }
            c.faces.push_back(f);
        } else if (tag == "o") {
            ++c.o;
            // Takes the rest of the line after "o " rather than one word, so a name with spaces
            // stays whole.
            c.name = line.substr(2);
        }
    }
    return c;
}

class ObjExport : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(ObjExport, HasOneVertexPerSurfaceMassAndOneFacePerTriangle)
{
    const auto [stacks, slices] = GetParam();
    Checked c = check_text(generate(stacks, slices, "egg"));
    ASSERT_EQ(c.problems, 0u);
    std::ostringstream out;
    check::write_obj(out, c.result->model);
    Counts n = read_obj(out.str());
    EXPECT_EQ(n.o, 1);
    EXPECT_EQ(n.name, "egg");
    // The lattice nodes and the two poles. The centre mass is not on the surface and must not
    // appear: 3 x 4 gives 14 vertices, though the document has 15 masses.
    EXPECT_EQ(n.v, stacks * slices + 2);
    // Two triangles for each cell between adjacent rings, then a fan of slices triangles at each
    // pole: 3 x 4 gives 16 + 8 = 24.
    EXPECT_EQ(n.f, 2 * (stacks - 1) * slices + 2 * slices);
    for (const auto& f : n.faces) {
        ASSERT_EQ(f.size(), 3u);
        for (int i : f) {
            EXPECT_GE(i, 1);
            EXPECT_LE(i, n.v);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ObjExport, ::testing::Values(std::pair{2, 3}, std::pair{3, 4}, std::pair{5, 9}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

TEST(ObjExport, FacesKeepTheTrianglesVertexOrder)
{
    Checked c = check_text(generate(2, 3));
    std::ostringstream out;
    check::write_obj(out, c.result->model);
    Counts n = read_obj(out.str());
    // v lines follow the vertices: 0_0 0_1 0_2 1_0 1_1 1_2 end1 end2. The
    // first triangle is 1_0, 1_1, 0_0 and the first end1 cap end1, 0_0, 0_1.
    ASSERT_EQ(n.faces.size(), 12u);
    // Numbers are places in the v list plus one: 1_0 is the fourth vertex. The single band between
    // the two rings takes 2 * 1 * 3 = 6 triangles, so the caps start at index 6.
    EXPECT_EQ(n.faces[0], (std::vector<int>{4, 5, 1}));
    EXPECT_EQ(n.faces[6], (std::vector<int>{7, 1, 2}));
}

// Small XML well-formedness check: one root, tags nested and closed in
// order, attribute values quoted, only the five entities of XML.
bool well_formed(const std::string& xml, std::string& why)
{
    // Names of the elements entered but not yet closed, innermost last.
    std::vector<std::string> open;
    std::size_t i = 0;
    int roots = 0;
    if (xml.compare(0, 5, "<?xml") == 0) {
        i = xml.find("?>");
        if (i == std::string::npos) {
            return why = "unclosed declaration", false;
        }
        i += 2;
    }
    while (i < xml.size()) {
        if (xml[i] == '&') {
            std::size_t semi = xml.find(';', i);
            // With no semicolon left the entity becomes empty, which matches none of the five and
            // is refused, so i never advances from npos.
            const std::string ent = semi == std::string::npos ? "" : xml.substr(i, semi - i + 1);
            if (ent != "&amp;" && ent != "&lt;" && ent != "&gt;" && ent != "&quot;" && ent != "&apos;") {
                return why = "bad entity at " + std::to_string(i), false;
            }
            i = semi + 1;
            continue;
        }
        if (xml[i] != '<') {
            if (open.empty() && (std::isspace(static_cast<unsigned char>(xml[i])) == 0)) {
                return why = "text outside the root", false;
            }
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        // Holds the quote character that opened the current attribute value, or 0 outside one. A
        // '>' or the other kind of quote inside a value thus does not end it: in b="x>y" the tag
        // goes on.
        char quote = 0;
        for (; end < xml.size(); ++end) {
            if (quote != 0) {
                if (xml[end] == quote) {
                    quote = 0;
                } else if (xml[end] == '<') {
                    return why = "'<' in an attribute", false;
                }
            } else if (xml[end] == '"' || xml[end] == '\'') {
                quote = xml[end];
            } else if (xml[end] == '>') {
                break;
            }
        }
        // Also reached when a quote is never closed, since the scan then runs to the end of the
        // text.
        if (end >= xml.size()) {
            return why = "unclosed tag", false;
        }
        std::string tag = xml.substr(i + 1, end - i - 1);
        i = end + 1;
        if (!tag.empty() && tag[0] == '/') {
            // The closing name must equal the innermost open one: in <svg><g></svg> the top is g,
            // so </svg> is refused.
            if (open.empty() || open.back() != tag.substr(1)) {
                return why = "mismatched </" + tag.substr(1) + ">", false;
            }
            open.pop_back();
            continue;
        }
        const bool self_closing = !tag.empty() && tag.back() == '/';
        std::string name = tag.substr(0, tag.find_first_of(" \t\n/"));
        if (name.empty()) {
            return why = "empty tag", false;
        }
        // Must come before the push below, while an empty stack still means this element stands at
        // the top level. A self-closing root counts too.
        if (open.empty()) {
            ++roots;
        }
        if (!self_closing) {
            open.push_back(name);
        }
    }
    if (!open.empty()) {
        return why = "unclosed <" + open.back() + ">", false;
    }
    if (roots != 1) {
        return why = "not one root", false;
    }
    return true;
}

// Guards the tests below: a checker that accepted everything would make them pass for nothing. The
// broken texts fail in turn by a crossed closing tag, a bare ampersand and a second root.
TEST(SvgExport, WellFormedCheckRejectsBrokenXml)
{
    std::string why;
    EXPECT_TRUE(well_formed("<svg><g><polygon points=\"1,2\"/></g></svg>", why)) << why;
    EXPECT_FALSE(well_formed("<svg><g></svg>", why));
    EXPECT_FALSE(well_formed("<svg>a & b</svg>", why));
    EXPECT_FALSE(well_formed("<svg></svg><svg></svg>", why));
}

struct SvgCase {
    const char* name;
    std::string prefix;
};

void PrintTo(const SvgCase& c, std::ostream* os)
{
    *os << c.name;
}

class SvgExport : public ::testing::TestWithParam<SvgCase> {};

TEST_P(SvgExport, IsWellFormedAndHidesTheFarSide)
{
    Checked c = check_text(generate(6, 10, GetParam().prefix));
    ASSERT_EQ(c.problems, 0u);
    std::ostringstream out;
    check::write_svg(out, c.result->model);
    const std::string svg = out.str();
    std::string why;
    EXPECT_TRUE(well_formed(svg, why)) << why;
    EXPECT_NE(svg.find("width=\"300\" height=\"300\""), std::string::npos);
    std::size_t polygons = 0;
    // The search resumes one character past the last match, so no polygon is counted twice.
    for (std::size_t at = svg.find("<polygon"); at != std::string::npos; at = svg.find("<polygon", at + 1)) {
        ++polygons;
    }
    // Seen from the camera on the z axis about half the triangles face it.
    const std::size_t triangles = c.result->model.triangles.size();
    // The bounds are wide because the camera's perspective and the lattice shift the share from
    // exactly half. With 120 triangles, 31 to 89 polygons pass; drawing all of them, or none,
    // fails.
    EXPECT_GT(polygons, triangles / 4);
    EXPECT_LT(polygons, triangles * 3 / 4);
}

// The picture has the camera's window: its width and its height.
TEST(SvgExport, TakesTheWindowOfTheCamera)
{
    // The two sides differ so that swapping width and height would show.
    Checked c = check_text(replace_once(generate(2, 3), "window\t\t{ 300, 300 }", "window\t\t{ 400, 200 }"));
    ASSERT_EQ(c.problems, 0u);
    std::ostringstream out;
    check::write_svg(out, c.result->model);
    EXPECT_NE(out.str().find("width=\"400\" height=\"200\""), std::string::npos) << out.str().substr(0, 200);
}

// The second prefix holds characters that are markup in XML; copied unescaped into the picture's
// text, they would open a stray element or a bad entity. The separate case names are needed
// because test names cannot hold such characters.
INSTANTIATE_TEST_SUITE_P(Prefixes, SvgExport,
                         ::testing::Values(SvgCase{"Plain", "ball"}, SvgCase{"MarkupInPrefix", "a<b>&c"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
