// Every document the generator writes must pass, and the summary's counts
// must be those of the document's structure.
#include <gtest/gtest.h>

#include <cmath>

#include "check/export/summary.hpp"
#include "check/verify/body_size.hpp"
#include "support.hpp"
#include "support/run_program.hpp"

using namespace check_test;

namespace {

struct Size {
    int stacks, slices;
};

void PrintTo(const Size& size, std::ostream* os)
{
    *os << size.stacks << 'x' << size.slices;
}

class GeneratedDocument : public ::testing::TestWithParam<Size> {};

TEST_P(GeneratedDocument, IsSoundWithTheCountsOfItsLattice)
{
    const auto [stacks, slices] = GetParam();
    const std::string text = generate(stacks, slices);
    Checked c = check_text(text);
    // Fine lattices warn of the radius they keep from coarse ones, and are
    // unstable at their dt; nothing else.
    std::string diagnostics;
    for (const std::string& line : c.diagnostics) {
        diagnostics += line + "\n";
    }
    EXPECT_EQ(testing_support::beyond_default_warnings(diagnostics), "");
    EXPECT_EQ(c.problems, static_cast<std::uint64_t>(testing_support::default_status(diagnostics)));
    EXPECT_EQ(c.warnings + c.problems, c.diagnostics.size());

    const std::uint64_t nodes = static_cast<std::uint64_t>(stacks) * slices;
    const std::uint64_t masses = nodes + 3;  // lattice, centre, two poles
    // Ring neighbours, three between adjacent rings per node, centre, poles.
    const std::uint64_t rings = static_cast<std::uint64_t>(stacks - 1) * slices;
    const std::uint64_t springs = nodes + 3 * rings + nodes + 2 * static_cast<std::uint64_t>(slices);
    const std::uint64_t triangles = 2 * rings + 2 * static_cast<std::uint64_t>(slices);
    const std::uint64_t vertices = nodes + 2;

    const check::Model& d = c.result->model;
    EXPECT_EQ(d.object_count, masses);
    EXPECT_EQ(d.connection_count, springs);
    EXPECT_EQ(d.triangle_count, triangles);
    EXPECT_EQ(d.vertex_count, vertices);
    EXPECT_EQ(c.result->surface.pieces, 1u);
    EXPECT_EQ(c.result->surface.placed, triangles);

    const std::string counts = "masses " + std::to_string(masses) + ", springs " + std::to_string(springs) +
                               ", triangles " + std::to_string(triangles) + ", vertices " + std::to_string(vertices) +
                               "\n";
    EXPECT_NE(c.summary.find(counts), std::string::npos) << c.summary;
    const std::string warnings =
        c.warnings == 0 ? "" : ", " + std::to_string(c.warnings) + (c.warnings == 1 ? " warning" : " warnings");
    const std::string verdict =
        c.problems == 0 ? "doc: sound" + warnings + "\n" : "doc: unstable" + warnings + ": dt 0.001 is ";
    EXPECT_EQ(c.summary.rfind(verdict, 0), 0u) << c.summary;

    // An inscribed polyhedron of the unit sphere: less than the sphere.
    const double sphere = 4.0 / 3.0 * M_PI;
    EXPECT_GT(c.result->surface.volume, 0.0);
    EXPECT_LT(c.result->surface.volume, sphere);
    EXPECT_LT(c.result->surface.area, 4.0 * M_PI);
}

INSTANTIATE_TEST_SUITE_P(Sizes, GeneratedDocument,
                         ::testing::Values(Size{2, 3}, Size{2, 4}, Size{3, 4}, Size{3, 5}, Size{4, 7}, Size{5, 6},
                                           Size{6, 11}, Size{12, 10}),
                         [](const auto& info) {
                             return std::to_string(info.param.stacks) + "x" + std::to_string(info.param.slices);
                         });

TEST(GeneratedDocument, PrefixWithSpacesAndBracesIsRead)
{
    Checked c = check_text(generate(3, 5, "my {odd} body"));
    EXPECT_EQ(c.problems, 0u) << (c.diagnostics.empty() ? "" : c.diagnostics.front());
    EXPECT_EQ(c.result->model.object_count, 18u);
}

TEST(GeneratedDocument, EmptyPrefixIsRead)
{
    Checked c = check_text(generate(2, 3, ""));
    EXPECT_EQ(c.problems, 0u) << (c.diagnostics.empty() ? "" : c.diagnostics.front());
}

// 3 x 4 by hand: rings at polar angles 45, 90 and 135 degrees, four nodes
// each at azimuths 0, 90, 180, 270. The body is two square pyramids (pole
// to ring 0, ring 2 to pole) and two square frusta; every lateral face is
// planar, so the triangulation encloses exactly that solid.
//   a = sin 45 = 0.707107 (ring radius), z0 = cos 45 = 0.707107
//   square of circumradius r has area 2 r^2: ring 0 area 1, ring 1 area 2
//   pyramids: 2 * (1/3) * 1 * (1 - z0)              = 0.195262
//   frusta:   2 * (z0 / 3) * (1 + 2 + sqrt 2)      = 2.080880
//   volume                                           = 2.276142
// Area: cap triangle (0,0,1), (a,0,z0), (0,a,z0): |n| = sqrt(2a^2(1-z0)^2 + a^4)
// = 0.579470, area 0.289735, eight of them 2.317880; frustum face, a
// trapezoid with parallel sides 1 and sqrt 2 at distance 0.736813, area
// 0.889411, eight of them 7.115288; total 9.433168.
TEST(GeneratedDocument, ThreeByFourMeasuresAsComputedByHand)
{
    Checked c = check_text(generate(3, 4));
    ASSERT_EQ(c.problems, 0u);
    EXPECT_NEAR(c.result->surface.volume, 2.276142, 2e-5);
    EXPECT_NEAR(c.result->surface.area, 9.433168, 2e-5);
    const check::Extent e = check::mass_extent(c.result->model);
    ASSERT_TRUE(e.any);
    EXPECT_NEAR(e.low.x, -1.0, 1e-6);
    EXPECT_NEAR(e.high.x, 1.0, 1e-6);
    EXPECT_NEAR(e.low.y, -1.0, 1e-6);
    EXPECT_NEAR(e.high.y, 1.0, 1e-6);
    EXPECT_NEAR(e.low.z, -1.0, 1e-6);
    EXPECT_NEAR(e.high.z, 1.0, 1e-6);
    // Springs: ring-0 neighbours are a * sqrt 2 = 1 apart; the shortest
    // joins ring 0 and ring 1 straight across:
    // |(a,0,z0) - (1,0,0)| = sqrt((1-a)^2 + z0^2) = 0.765367.
    EXPECT_NEAR(c.result->model.lengths.least, 0.765367, 1e-6);
    // The longest: the centre to a pole or a ring-1 node is 1, a ring-1
    // side is sqrt 2 = 1.414214.
    EXPECT_NEAR(c.result->model.lengths.greatest, 1.414214, 1e-6);
}

// Cutting a sound document anywhere before its end leaves something
// unfinished or missing; it must be reported, never crash.
TEST(GeneratedDocument, EveryTruncationIsReportedAndNothingCrashes)
{
    const std::string text = generate(2, 3);
    for (std::size_t at = 0; at + 1 < text.size(); at += 7) {
        Checked c = check_text(text.substr(0, at));
        EXPECT_GT(c.problems, 0u) << "cut at byte " << at;
        if (c.problems == 0) {
            break;
        }
    }
}

}  // namespace
