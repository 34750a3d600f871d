/*
 * Checks the sphere lattice through its coefficients: each node's cx, cy and cz come from a stack
 * count, a slice count and a node given as ring and position on the ring. Values where the sign or
 * printed digits matter go through the fixed six-decimal formatter, the others are compared as
 * doubles. The cases run from the smallest lattice, 2 by 3, up to counts at the end of the int
 * range.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "body/lattice.hpp"
#include "scene/number_text.hpp"

namespace {

using body::NodeRef;
using body::surface_coefficients;

std::string shown(double value)
{
    return std::string(scene::format_fixed6(value).view());
}

TEST(Lattice, AngleConstantsLieOneUnitAboveTheNearestDoubles)
{
    EXPECT_EQ(body::pi_value, std::nextafter(3.141592653589793, 4.0));
    EXPECT_EQ(body::two_pi_value, std::nextafter(6.283185307179586, 7.0));
}

// Coefficients that are zero in exact arithmetic print the sign of the
// computed value; these follow from the angles in extended precision.
TEST(Lattice, ZeroCoefficientsPrintTheSignOfTheExtendedPrecisionAngle)
{
    // The sign comes from the angle being a little too large. In 2 x 4, slice 1 lies just past a
    // quarter turn, so its cosine is a tiny negative and prints -0.000000; slice 3 lies just past
    // three quarters, where the cosine is positive.
    const struct {
        int stacks;
        int slices;
        NodeRef node;
        char coefficient;
        const char* text;
    } cases[] = {
        {2, 4, {0, 1}, 'x', "-0.000000"},   {2, 4, {1, 1}, 'x', "-0.000000"},   {2, 4, {0, 2}, 'y', "-0.000000"},
        {2, 4, {0, 3}, 'x', "0.000000"},    {3, 5, {1, 0}, 'z', "-0.000000"},   {3, 4, {1, 2}, 'z', "-0.000000"},
        {2, 42, {0, 21}, 'y', "-0.000000"}, {2, 42, {1, 21}, 'y', "-0.000000"}, {2, 60, {0, 45}, 'x', "0.000000"},
        {2, 60, {1, 45}, 'x', "0.000000"},  {41, 3, {20, 0}, 'z', "-0.000000"}, {41, 7, {20, 5}, 'z', "-0.000000"},
        {2, 3, {0, 0}, 'y', "0.000000"},    {5, 9, {4, 0}, 'y', "0.000000"},
    };
    for (const auto& zero : cases) {
        const body::SurfaceCoefficients c = surface_coefficients(zero.stacks, zero.slices, zero.node);
        const double value = zero.coefficient == 'x' ? c.cx : zero.coefficient == 'y' ? c.cy : c.cz;
        EXPECT_EQ(shown(value), zero.text) << zero.stacks << " x " << zero.slices << " node " << zero.node.stack << "_"
                                           << zero.node.slice << " c" << zero.coefficient;
    }
}

TEST(Lattice, NodesOfTheSmallestLatticeSitWhereTheAnglesPutThem)
{
    const body::SurfaceCoefficients first = surface_coefficients(2, 3, {0, 0});
    // Ring 0 of 2 lies at 180 * 1 / 3 = 60 degrees from the pole, so cx is sin 60 and cz is cos 60
    // = 0.5.
    EXPECT_EQ(shown(first.cx), shown(std::sin(M_PI / 3)));
    EXPECT_EQ(shown(first.cz), "0.500000");
    const body::SurfaceCoefficients lower = surface_coefficients(2, 3, {1, 0});
    EXPECT_EQ(shown(lower.cz), "-0.500000");
    const body::SurfaceCoefficients turned = surface_coefficients(2, 3, {0, 1});
    // Slice 1 of 3 turns by 120 degrees: 0.866025 * -0.5 = -0.433013 for cx, and 0.866025 *
    // 0.866025 = 0.75 for cy.
    EXPECT_EQ(shown(turned.cx), "-0.433013");
    EXPECT_EQ(shown(turned.cy), "0.750000");
}

TEST(Lattice, EveryNodeLiesOnTheUnitSphereStrictlyBetweenThePoles)
{
    for (const auto& [stacks, slices] : {std::pair{2, 3}, std::pair{5, 8}, std::pair{9, 13}}) {
        for (int i = 0; i < stacks; ++i) {
            for (int j = 0; j < slices; ++j) {
                const body::SurfaceCoefficients c = surface_coefficients(stacks, slices, {i, j});
                EXPECT_NEAR(c.cx * c.cx + c.cy * c.cy + c.cz * c.cz, 1.0, 1e-12);
                EXPECT_LT(std::abs(c.cz), 1.0);
                // Rings descend from end1 (z = 1) towards end2 (z = -1).
                EXPECT_NEAR(c.cz, std::cos(M_PI * (i + 1) / (stacks + 1)), 1e-12);
            }
        }
    }
}

TEST(Lattice, TheLargestStacksDoesNotOverflowThePolarStep)
{
    const body::SurfaceCoefficients c = surface_coefficients(2147483647, 3, {0, 0});
    EXPECT_GT(c.cz, 0.999999);
    // The angle is about 1.5e-9. Were stacks + 1 to wrap to a negative int, cz would still be
    // close to 1, but cx would turn negative, so this is the check that notices.
    EXPECT_GT(c.cx, 0.0);
}

TEST(Lattice, NextSliceWrapsAroundTheRing)
{
    EXPECT_EQ(body::next_slice(0, 3), 1);
    EXPECT_EQ(body::next_slice(2, 3), 0);
    EXPECT_EQ(body::next_slice(2147483646, 2147483647), 0);
}

}  // namespace
