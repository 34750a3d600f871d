// The values --fit gives, from the checker's figures: rounded down, never
// above their limits.
#include "set/fit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

check::PhysicsReport figures(double shortest, double step)
{
    check::PhysicsReport report;
    report.shortest = shortest;
    report.step.known = true;
    report.step.longest_step = step;
    report.bodies.push_back({std::nullopt, shortest, report.step});
    return report;
}

// One body of a template of its own, with springs.
check::SceneBodies::Body body(const std::string& name, std::uint64_t springs = 1)
{
    check::SceneBodies::Body b;
    b.templ = 0;
    b.name = name;
    b.springs = springs;
    return b;
}

const std::vector<check::SceneBodies::Body> ball = {body("ball")};

struct Fitted {
    double shortest, step;
    const char* radius;
    const char* dt;
};

class FitValues : public ::testing::TestWithParam<Fitted> {};

TEST_P(FitValues, AreRoundedDownToThreeDigits)
{
    const Fitted& f = GetParam();
    const set::FitValues v = set::fit_values(figures(f.shortest, f.step), ball);
    EXPECT_EQ(v.unknown, "");
    ASSERT_NE(v.radius_of("ball"), nullptr);
    EXPECT_EQ(*v.radius_of("ball"), f.radius);
    EXPECT_EQ(v.dt, f.dt);
    EXPECT_LE(std::strtod(v.radius_of("ball")->c_str(), nullptr), f.shortest / 2.0);
    EXPECT_LE(std::strtod(v.dt.c_str(), nullptr), f.step * set::step_safety);
}

// The generated bodies' figures (3 x 4, 20 x 40, 100 x 100), and values at
// the edges of their digits: exactly three digits, a nearest rounding that
// would go up, a power of ten.
INSTANTIATE_TEST_SUITE_P(Figures, FitValues,
                         ::testing::Values(Fitted{0.765367, 0.0057803, "0.382", "0.0052"},
                                           Fitted{0.0233871, 0.000104877, "0.0116", "9.43e-05"},
                                           Fitted{0.00195303, 8.07852e-06, "0.000976", "7.27e-06"},
                                           Fitted{0.25, 2.0, "0.125", "1.8"},
                                           Fitted{0.0199998, 0.01111, "0.00999", "0.00999"},
                                           Fitted{2e10, 1.23456e-300, "1e+10", "1.11e-300"}));

TEST(FitValues, UnknownFiguresGiveNone)
{
    check::PhysicsReport none;
    EXPECT_EQ(set::fit_values(none, {}).unknown, "the shortest spring is not known");
    none.bodies.emplace_back();
    EXPECT_EQ(set::fit_values(none, ball).unknown, "the shortest spring is not known");
    check::PhysicsReport no_step = figures(1.0, 0.0);
    no_step.step.known = false;
    EXPECT_EQ(set::fit_values(no_step, ball).unknown, "the longest stable step is not known");
    EXPECT_EQ(set::fit_values(figures(1.0, 1e-320), ball).unknown, "the longest stable step is not known");
    EXPECT_EQ(set::fit_values(figures(0.0, 1.0), ball).unknown, "the shortest spring is not known");
}

// Each template takes the radius of its own body's shortest spring, and dt
// is the scene's step (the least of the bodies'). A body of no template, or
// of no spring, has no radius to fit and names no unknown; where no force
// acts every dt is stable and dt is left as it is.
TEST(FitValues, EachTemplateItsOwnBodysRadius)
{
    check::PhysicsReport scene = figures(0.0233871, 0.000104877);
    scene.bodies.push_back({std::nullopt, 0.765367, scene.step});
    scene.bodies.push_back({});
    scene.bodies.push_back({});
    check::SceneBodies::Body loose = body("");
    loose.templ = check::no_id;
    const std::vector<check::SceneBodies::Body> bodies = {body("moon"), body("ball"), body("rock", 0), loose};
    set::FitValues v = set::fit_values(scene, bodies);
    EXPECT_EQ(v.unknown, "");
    ASSERT_NE(v.radius_of("moon"), nullptr);
    ASSERT_NE(v.radius_of("ball"), nullptr);
    EXPECT_EQ(*v.radius_of("moon"), "0.0116");
    EXPECT_EQ(*v.radius_of("ball"), "0.382");
    EXPECT_EQ(v.radius_of("rock"), nullptr);
    EXPECT_EQ(v.dt, "9.43e-05");

    scene.bodies[1].shortest.reset();
    EXPECT_EQ(set::fit_values(scene, bodies).unknown, "the shortest spring of body \"ball\" is not known");

    check::PhysicsReport still = figures(1.0, INFINITY);
    still.step.unlimited = true;
    v = set::fit_values(still, ball);
    EXPECT_EQ(v.unknown, "");
    EXPECT_EQ(v.dt, "");
    ASSERT_NE(v.radius_of("ball"), nullptr);
    EXPECT_EQ(*v.radius_of("ball"), "0.5");
}

// A value still too large goes down by a unit of its last digit, or to its
// limit when that is lower.
TEST(FitValues, LoweredGoesDownAUnitOrToTheLimit)
{
    EXPECT_EQ(set::lowered("0.0116", 1.0), "0.0115");
    EXPECT_EQ(set::lowered("9.43e-05", 1.0), "9.42e-05");
    EXPECT_EQ(set::lowered("1", 1.0), "0.999");
    EXPECT_EQ(set::lowered("0.5", 0.25), "0.25");
}

}  // namespace
