/*
 * Runs the generator at several lattice sizes and checks rules that must hold at any size, where
 * document_test.cpp pins exact text for chosen ones. SetUp generates one document, has the checker
 * read it and scans it into the fixture's members, which the test bodies then only read. The
 * bodies go from counts to references, then to springs, mounts and triangles, and end with the
 * geometry of the surface. Names tie the parts together: a vertex is the name of its mass with "vx
 * " put in after the prefix, so the tests go from one to the other by editing strings.
 */
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/document_scan.hpp"
#include "support/run_program.hpp"

namespace {

using testing_support::Block;
using testing_support::names_after;
using testing_support::scan_document;
using testing_support::ScannedDocument;

using Pair = std::pair<std::string, std::string>;

// Puts the smaller name first, so that a pair given as (b, a) and one given as (a, b) become the
// same key in a set.
Pair unordered(const std::string& a, const std::string& b)
{
    return a < b ? Pair{a, b} : Pair{b, a};
}

// The generator refuses fewer than 2 stacks or 3 slices, so a size added to the list below must
// keep to that.
struct Size {
    int stacks;
    int slices;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Size;
// failures then show 3x4 rather than raw bytes.
void PrintTo(const Size& size, std::ostream* os)
{
    *os << size.stacks << 'x' << size.slices;
}

class DocumentProperties : public ::testing::TestWithParam<Size> {
protected:
    void SetUp() override
    {
        const Size size = GetParam();
        const testing_support::ProgramResult result = testing_support::run_program(
            ELLIPSOID_GEN_PATH, {{std::to_string(size.stacks), std::to_string(size.slices), "my body"}});
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to judge
        // the output of a failed run.
        ASSERT_EQ(result.exit_status, 0);
        text = result.out;
        const testing_support::ProgramResult checked = testing_support::check_document(ELLIPSOID_CHECK_PATH, text);
        // The generated defaults draw known warnings from the checker. The expected status is
        // therefore worked out from its messages, and the next check demands that no other message
        // is among them.
        EXPECT_EQ(checked.exit_status, testing_support::default_status(checked.err)) << checked.err;
        EXPECT_EQ(testing_support::beyond_default_warnings(checked.err), "");
        document = scan_document(text);
        // Counts lattice nodes only, without the two poles and the centre. Each factor is cast
        // before the multiplication so that the product is not formed in int.
        nodes = static_cast<std::size_t>(size.stacks) * static_cast<std::size_t>(size.slices);
    }

    // Repeated names collapse in the set, so a set smaller than of_kind's list means that a name
    // was used twice.
    std::set<std::string> names_of(std::string_view kind) const
    {
        std::set<std::string> names;
        for (const Block* block : document.of_kind(kind)) {
            names.insert(block->name);
        }
        return names;
    }

    std::string text;
    ScannedDocument document;
    std::size_t nodes = 0;
};

TEST_P(DocumentProperties, HasTheCountsOfItsLatticeAndUniqueNames)
{
    const Size size = GetParam();
    const std::size_t slices = static_cast<std::size_t>(size.slices);
    // The three objects beyond the lattice are the two poles and the centre.
    EXPECT_EQ(document.of_kind("object").size(), 3 + nodes);
    // One spring along the ring and one to the centre for each node, three kinds between
    // neighbouring stacks, and one from each slice to either pole. For 3 x 4 that is 12 + 3 * 8 +
    // 12 + 8 = 56.
    EXPECT_EQ(document.springs.size(), nodes + 3 * (nodes - slices) + nodes + 2 * slices);
    // The poles have a variable vector and a vertex as well; the centre has neither, hence 2 here
    // and not 3.
    EXPECT_EQ(document.variable_vectors.size(), nodes + 2);
    EXPECT_EQ(document.vertices.size(), nodes + 2);
    // Two triangles for each lattice cell between neighbouring stacks, then a fan of one per slice
    // at each pole: 16 + 8 = 24 for 3 x 4.
    EXPECT_EQ(document.triangles.size(), 2 * (nodes - slices) + 2 * slices);
    for (const char* kind : {"object", "connection", "variable vector", "vertex", "constant vector", "constant real"}) {
        EXPECT_EQ(names_of(kind).size(), document.of_kind(kind).size()) << kind << " names repeat";
    }
}

TEST_P(DocumentProperties, EveryReferenceNamesSomethingDefined)
{
    std::set<std::string> constants = names_of("constant vector");
    const std::set<std::string> reals = names_of("constant real");
    const std::set<std::string> objects = names_of("object");
    const std::set<std::string> object_templates = names_of("template object");
    const std::set<std::string> connection_templates = names_of("template connection");
    const std::set<std::string> triangle_templates = names_of("template triangle");
    const std::set<std::string> variable_vectors = names_of("variable vector");
    const std::set<std::string> vertices = names_of("vertex");

    const auto expect_all_in = [](const std::vector<std::string>& names, const std::set<std::string>& defined,
                                  const char* what) {
        for (const std::string& name : names) {
            EXPECT_TRUE(defined.contains(name)) << what << " [" << name << "] is not defined";
        }
    };
    expect_all_in(names_after(text, "constant vector{"), constants, "constant vector");
    // Differs from the call above only in the space before the brace, so references written either
    // way are covered.
    expect_all_in(names_after(text, "constant vector {"), constants, "constant vector");
    expect_all_in(names_after(text, "constant real{"), reals, "constant real");
    expect_all_in(names_after(text, "template object{"), object_templates, "template object");
    // The text "object{" is also the end of "template object{", whose names belong to another set;
    // the extra argument is there for those.
    expect_all_in(names_after(text, "object{", "template "), objects, "object");
    expect_all_in(names_after(text, "variable vector{"), variable_vectors, "variable vector");
    expect_all_in(names_after(text, "vertex\t{"), vertices, "vertex");
    for (const auto& spring : document.springs) {
        expect_all_in({spring.from, spring.to}, objects, "spring end");
    }
    for (const Block& block : document.blocks) {
        for (const std::string& field : block.fields) {
            // Objects and connections stand at the top level and indent their fields by one tab;
            // triangles stand inside the camera and indent theirs by two.
            if (field.starts_with("\ttemplate\t{") || field.starts_with("\t\ttemplate\t{")) {
                const std::string name = names_after(field, "").front();
                // A block that is neither an object nor a connection is looked up among the
                // triangle templates.
                const std::set<std::string>& defined = block.kind == "object"       ? object_templates
                                                       : block.kind == "connection" ? connection_templates
                                                                                    : triangle_templates;
                EXPECT_TRUE(defined.contains(name)) << block.kind << " template [" << name << "]";
            }
        }
    }
}

TEST_P(DocumentProperties, SpringsJoinDistinctMassesOnceAndMeasureTheirOwnEnds)
{
    std::set<Pair> joined;
    for (const auto& spring : document.springs) {
        EXPECT_NE(spring.from, spring.to);
        EXPECT_EQ(spring.length_ends, Pair(spring.from, spring.to)) << spring.name;
        // The pair is stored without direction, so a second spring from b to a fails just as a
        // second one from a to b does.
        EXPECT_TRUE(joined.insert(unordered(spring.from, spring.to)).second) << spring.name << " joins a pair twice";
        // The name is the two ends without the prefix, joined by an arrow.
        EXPECT_EQ(spring.name, spring.from + "->" + spring.to.substr(std::string("my body ").size()));
    }
}

TEST_P(DocumentProperties, VerticesMountOnTheVariableVectorOfTheSameMass)
{
    // The loop indexes both lists with one counter, so unequal lengths must stop the test here.
    ASSERT_EQ(document.vertices.size(), document.variable_vectors.size());
    for (std::size_t index = 0; index < document.vertices.size(); ++index) {
        const auto& [vertex, mount] = document.vertices[index];
        const auto& [vector_name, followed] = document.variable_vectors[index];
        EXPECT_EQ(vertex, "my body vx " + mount.substr(std::string("my body ").size()));
        EXPECT_EQ(mount, vector_name) << "vertices come in the order of the variable vectors";
        EXPECT_EQ(followed, vector_name) << "a variable vector follows the mass of its own name";
    }
}

TEST_P(DocumentProperties, TrianglesDependOnTheSpringsAlongTheirOwnEdges)
{
    std::set<Pair> joined;
    for (const auto& spring : document.springs) {
        joined.insert(unordered(spring.from, spring.to));
    }
    const std::string vertex_mark = "vx ";
    // Turns "my body vx 0_1" into "my body 0_1". The prefix itself holds no "vx ", so the first
    // match is the mark.
    const auto mass_of = [&](const std::string& vertex) {
        std::string mass = vertex;
        return mass.erase(mass.find(vertex_mark), vertex_mark.size());
    };
    for (const auto& triangle : document.triangles) {
        ASSERT_EQ(triangle.depends.size(), 3u);
        std::set<Pair> edges;
        std::set<Pair> depends;
        for (std::size_t corner = 0; corner < 3; ++corner) {
            // The remainder closes the loop: the corners pair up as 0-1, 1-2 and 2-0.
            edges.insert(unordered(mass_of(triangle.vertices[corner]), mass_of(triangle.vertices[(corner + 1) % 3])));
            const Pair& depend = triangle.depends[corner];
            depends.insert(unordered(depend.first, depend.second));
            EXPECT_TRUE(joined.contains(unordered(depend.first, depend.second)))
                << depend.first << " and " << depend.second << " are not joined by a spring";
        }
        // Comparing sets leaves the order of the dependencies free, yet a dependency listed twice
        // still fails, as it leaves fewer than three pairs.
        EXPECT_EQ(depends, edges) << "triangle over " << triangle.vertices[0];
    }
}

// Positions with the generated definitions: unit semi-axes, the identity
// basis and the centre at the origin.
std::map<std::string, std::array<double, 3>> positions_of(const ScannedDocument& document)
{
    std::map<std::string, std::array<double, 3>> positions;
    for (const Block* block : document.of_kind("object")) {
        std::vector<double> terms;
        for (const std::string& field : block->fields) {
            const std::size_t star = field.find("} * ");
            if (star != std::string::npos) {
                // Skips the four characters of "} * "; stod stops where the number ends, so the
                // rest of the field does no harm.
                terms.push_back(std::stod(field.substr(star + 4)));
            }
        }
        // A point on the surface has nine terms, cx, cy, cz written three times; with the identity
        // basis the first three are its position. Objects with another number of terms get no
        // entry.
        if (terms.size() == 9) {
            positions[block->name] = {terms[0], terms[1], terms[2]};
        }
    }
    return positions;
}

TEST_P(DocumentProperties, SurfaceIsClosedAndRunsCounterclockwiseFromOutside)
{
    const auto positions = positions_of(document);
    std::set<Pair> directed;
    std::set<Pair> undirected;
    for (const auto& triangle : document.triangles) {
        std::array<std::array<double, 3>, 3> corner{};
        for (std::size_t index = 0; index < 3; ++index) {
            const std::string& vertex = triangle.vertices[index];
            const std::string& next = triangle.vertices[(index + 1) % 3];
            // Two triangles that run along an edge in the same direction would be wound against
            // each other, or more than two would share the edge.
            EXPECT_TRUE(directed.insert({vertex, next}).second) << "edge " << vertex << " " << next << " used twice";
            undirected.insert(unordered(vertex, next));
            std::string mass = vertex;
            mass.erase(mass.find("vx "), 3);
            // Stops the test with the name of the mass, where at() would throw.
            ASSERT_TRUE(positions.contains(mass)) << mass;
            corner[index] = positions.at(mass);
        }
        std::array<double, 3> u{};
        std::array<double, 3> v{};
        for (std::size_t axis = 0; axis < 3; ++axis) {
            u[axis] = corner[1][axis] - corner[0][axis];
            v[axis] = corner[2][axis] - corner[0][axis];
        }
        const std::array<double, 3> normal = {
            u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        // The normal's dot product with the sum of the corners, which is three times the centroid.
        // The centre is the origin, so only the sign matters: corners (1,0,0), (0,1,0), (0,0,1)
        // give the normal (1,1,1) and 3, facing outwards.
        const double outward = normal[0] * (corner[0][0] + corner[1][0] + corner[2][0]) +
                               normal[1] * (corner[0][1] + corner[1][1] + corner[2][1]) +
                               normal[2] * (corner[0][2] + corner[1][2] + corner[2][2]);
        EXPECT_GT(outward, 0.0) << "triangle over " << triangle.vertices[0] << " faces inwards";
    }
    // An edge without its reverse borders a single triangle, which means a hole in the surface.
    for (const auto& [from, to] : directed) {
        EXPECT_TRUE(directed.contains({to, from})) << "edge " << from << " " << to << " has no twin";
    }
    // Signed, because the difference below can pass through negative values.
    const long long vertices = static_cast<long long>(document.vertices.size());
    const long long edges = static_cast<long long>(undirected.size());
    const long long faces = static_cast<long long>(document.triangles.size());
    // Euler's formula for a surface like a sphere: 3 x 4 has 14 vertices, 36 edges and 24 faces,
    // and 14 - 36 + 24 = 2.
    EXPECT_EQ(vertices - edges + faces, 2);
}

// Starts at the smallest size the generator takes and mixes odd and even counts; 4 x 11 and 12 x
// 13 also reach indices of two digits. The suffixes must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Sizes, DocumentProperties,
                         ::testing::Values(Size{2, 3}, Size{3, 4}, Size{2, 7}, Size{5, 8}, Size{4, 11}, Size{9, 6},
                                           Size{12, 13}),
                         [](const ::testing::TestParamInfo<Size>& size) {
                             return std::to_string(size.param.stacks) + "x" + std::to_string(size.param.slices);
                         });

}  // namespace
