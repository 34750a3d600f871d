// The time-step estimate against closed forms, an explicit dense
// computation, and a simulation of symplectic Euler itself.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "check/verify/time_step.hpp"
#include "support.hpp"

namespace {

// A network that owns its arrays.
struct Net {
    std::vector<double> positions, masses;
    std::vector<std::uint32_t> springs;
    std::vector<double> k = {1.0}, damp;

    std::uint32_t add_mass(double x, double y, double z, double mass = 1.0)
    {
        positions.insert(positions.end(), {x, y, z});
        masses.push_back(mass);
        return static_cast<std::uint32_t>(masses.size() - 1);
    }
    void join(std::uint32_t a, std::uint32_t b) { springs.insert(springs.end(), {a, b}); }
    check::SpringNetwork view() const { return {positions, masses, springs, k, damp}; }
    check::StepEstimate estimate() const { return check::estimate_time_step(view()); }
};

// Two masses joined by one spring of stiffness k.
Net pair(std::array<double, 3> a, double mass_a, std::array<double, 3> b, double mass_b, double k)
{
    Net n;
    n.add_mass(a[0], a[1], a[2], mass_a);
    n.add_mass(b[0], b[1], b[2], mass_b);
    n.join(0, 1);
    n.k = {k};
    return n;
}

// Two pairs of unit masses apart: one along x, one along `direction`,
// with k per spring.
Net two_pairs(std::array<double, 3> direction, std::vector<double> k)
{
    Net n;
    n.add_mass(0, 0, 0);
    n.add_mass(1, 0, 0);
    n.add_mass(0, 3, 0);
    n.add_mass(direction[0], 3 + direction[1], direction[2]);
    n.join(0, 1);
    n.join(2, 3);
    n.k = std::move(k);
    return n;
}

double spring_value(const std::vector<double>& values, std::size_t s)
{
    return values.size() == 1 ? values[0] : values[s];
}

// The highest eigenvalue of M^-1/2 K M^-1/2, with K written out in full and
// found by bisection: sigma is above every eigenvalue exactly when
// sigma I - A has a Cholesky factor.
double dense_highest(const Net& net)
{
    const std::size_t n = net.positions.size();
    std::vector<double> a(n * n, 0.0);
    for (std::size_t s = 0; s < net.springs.size() / 2; ++s) {
        const std::size_t i = net.springs[2 * s], j = net.springs[2 * s + 1];
        double u[3], length = 0.0;
        for (std::size_t c = 0; c < 3; ++c) {
            u[c] = net.positions[3 * j + c] - net.positions[3 * i + c];
            length += u[c] * u[c];
        }
        const double k = spring_value(net.k, s);
        for (std::size_t r = 0; r < 3; ++r) {
            for (std::size_t c = 0; c < 3; ++c) {
                const double block = k * u[r] * u[c] / length;
                const double mi = net.masses[i], mj = net.masses[j];
                a[(3 * i + r) * n + 3 * i + c] += block / mi;
                a[(3 * j + r) * n + 3 * j + c] += block / mj;
                a[(3 * i + r) * n + 3 * j + c] -= block / std::sqrt(mi * mj);
                a[(3 * j + r) * n + 3 * i + c] -= block / std::sqrt(mi * mj);
            }
        }
    }
    const auto above_all = [&](double sigma) {
        std::vector<double> l(n * n, 0.0);
        for (std::size_t r = 0; r < n; ++r) {
            for (std::size_t c = 0; c <= r; ++c) {
                double sum = (r == c ? sigma : 0.0) - a[r * n + c];
                for (std::size_t m = 0; m < c; ++m) {
                    sum -= l[r * n + m] * l[c * n + m];
                }
                if (r == c) {
                    if (sum <= 0.0) {
                        return false;
                    }
                    l[r * n + r] = std::sqrt(sum);
                } else {
                    l[r * n + c] = sum / l[c * n + c];
                }
            }
        }
        return true;
    };
    double low = 0.0, high = 1.0;
    while (!above_all(high)) {
        high *= 2.0;
    }
    for (int i = 0; i < 60; ++i) {
        const double middle = 0.5 * (low + high);
        (above_all(middle) ? high : low) = middle;
    }
    return high;
}

// A ring of `count` masses around the equator of the unit sphere, each
// joined to its neighbours and to a centre mass: the generated body's
// shape, one stack high.
Net ring_and_centre(int count)
{
    Net net;
    const std::uint32_t centre = net.add_mass(0, 0, 0);
    for (int i = 0; i < count; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / count;
        net.add_mass(std::cos(angle), 0.0, std::sin(angle));
    }
    for (std::uint32_t i = 1; i <= static_cast<std::uint32_t>(count); ++i) {
        net.join(i, i % static_cast<std::uint32_t>(count) + 1);
        net.join(i, centre);
    }
    return net;
}

struct Closed {
    const char* name;
    Net net;
    double omega2;
};

std::vector<Closed> closed_forms()
{
    std::vector<Closed> cases;
    cases.push_back({"TwoMassesOneSpring", pair({0, 0, 0}, 2.0, {1.5, 0, 0}, 2.0, 300.0), 2 * 300.0 / 2.0});
    // Along a skew direction, so that no axis is special.
    cases.push_back({"UnequalMasses", pair({0, 0, 0}, 1.0, {1, 2, 2}, 4.0, 20.0), 20.0 * (1.0 / 1.0 + 1.0 / 4.0)});
    {
        // Free ends: the longitudinal modes are 4k/m sin^2(j pi / 2N).
        Net n;
        const int count = 10;
        for (int i = 0; i < count; ++i) {
            n.add_mass(0.5 * i, 0, 0, 3.0);
        }
        for (std::uint32_t i = 0; i + 1 < count; ++i) {
            n.join(i, i + 1);
        }
        n.k = {60.0};
        const double s = std::sin((count - 1) * std::numbers::pi / (2.0 * count));
        cases.push_back({"StraightChain", n, 4.0 * 60.0 / 3.0 * s * s});
    }
    {
        // The breathing mode: every spring stretches by sqrt 3 times the
        // radial move and pulls back with 3k.
        Net n;
        n.add_mass(1, 0, 0);
        n.add_mass(-0.5, std::sqrt(3.0) / 2, 0);
        n.add_mass(-0.5, -std::sqrt(3.0) / 2, 0);
        n.join(0, 1);
        n.join(1, 2);
        n.join(2, 0);
        n.k = {7.0};
        cases.push_back({"Triangle", n, 3.0 * 7.0});
    }
    // A soft pair along x and a stiff one along z: only z holds the top
    // mode, which the y direction, with no spring, must not mask.
    cases.push_back({"StiffPairAlongZ", two_pairs({0, 0, 1}, {1.0, 9.0}), 2.0 * 9.0});
    // A spring between coincident masses pulls back in every direction.
    cases.push_back({"ZeroRestLength", pair({1, 1, 1}, 2.0, {1, 1, 1}, 2.0, 5.0), 2.0 * 5.0 / 2.0});
    return cases;
}

void PrintTo(const Closed& c, std::ostream* out)
{
    *out << c.name;
}

class ClosedForm : public ::testing::TestWithParam<Closed> {};

TEST_P(ClosedForm, HighestFrequencyIsFoundAndNotUnderstated)
{
    const Closed& c = GetParam();
    const check::StepEstimate e = c.net.estimate();
    ASSERT_TRUE(e.known);
    EXPECT_GE(e.omega * e.omega, c.omega2 * (1 - 1e-12));
    EXPECT_NEAR(e.omega * e.omega, c.omega2, 1e-8 * c.omega2);
    // Undamped: the step is 2 / omega.
    EXPECT_NEAR(e.longest_step, 2.0 / std::sqrt(c.omega2), 1e-8 / std::sqrt(c.omega2));
    EXPECT_EQ(e.gamma, 0.0);
}

INSTANTIATE_TEST_SUITE_P(TimeStep, ClosedForm, ::testing::ValuesIn(closed_forms()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimeStep, DenseComputationAgrees)
{
    struct Row {
        const char* name;
        Net net;
    };
    Net uneven = ring_and_centre(7);
    uneven.masses[3] = 5.0;
    uneven.k.assign(uneven.springs.size() / 2, 1.0);
    uneven.k[2] = 4.0;
    const Row rows[] = {
        {"ring of 12 and centre", ring_and_centre(12)}, {"ring of 7, one heavy mass, one stiff spring", uneven}};
    for (const Row& row : rows) {
        const double exact = dense_highest(row.net);
        const check::StepEstimate e = row.net.estimate();
        ASSERT_TRUE(e.known) << row.name;
        EXPECT_GE(e.omega * e.omega, exact * (1 - 1e-12)) << row.name;
        EXPECT_NEAR(e.omega * e.omega, exact, 1e-8 * exact) << row.name;
    }
}

// Chains too long for a few dozen Lanczos steps to converge on their dense
// spectra: the estimate must still err high, and not by much. The even
// chain's top mode is 4k/m sin^2((N-1) pi / 2N). Masses 1 and 4 in turn put
// the top mode between the Rayleigh quotient of the optical mode (the two
// kinds moving 4 : -1), 2.5 (1 - 1/N), and 2.5, the top of the endless
// chain's band, which Gershgorin's bound (3) overstates.
TEST(TimeStep, UnconvergedEstimateErrsHigh)
{
    const int count = 3000;
    struct Row {
        const char* name;
        double light, heavy;
        double low, high;
    };
    const double s = std::sin((count - 1) * std::numbers::pi / (2.0 * count));
    const Row rows[] = {{"even chain", 1.0, 1.0, 4.0 * s * s, 4.0 * s * s},
                        {"chain of masses 1 and 4", 1.0, 4.0, 2.5 * (1.0 - 1.0 / count), 2.5}};
    for (const Row& row : rows) {
        Net n;
        for (int i = 0; i < count; ++i) {
            n.add_mass(0.3 * i, 0.4 * i, 0, i % 2 == 0 ? row.light : row.heavy);
        }
        for (std::uint32_t i = 0; i + 1 < count; ++i) {
            n.join(i, i + 1);
        }
        const check::StepEstimate e = n.estimate();
        ASSERT_TRUE(e.known) << row.name;
        EXPECT_GE(e.omega * e.omega, row.high * (1 - 1e-12)) << row.name;
        EXPECT_LT(e.omega * e.omega, 1.01 * row.low) << row.name;
    }
}

// Symplectic Euler on one spring between two masses along x, from a
// stretched start: true when the motion has died down after many steps,
// false when it has grown.
bool simulation_settles(double k, double damp, double mass, double dt)
{
    double xa = 0.0, xb = 1.1, va = 0.0, vb = 0.0;
    const double rest = 1.0;
    for (int step = 0; step < 20000; ++step) {
        const double force = k * (xb - xa - rest) + damp * (vb - va);  // on a, pulling towards b
        va += dt * force / mass;
        vb -= dt * force / mass;
        xa += dt * va;
        xb += dt * vb;
    }
    return std::fabs(xb - xa - rest) < 0.1;
}

TEST(TimeStep, DampingShortensTheStepByTheRootFormula)
{
    Net n = pair({0, 0, 0}, 2.0, {1, 0, 0}, 2.0, 100.0);
    n.damp = {5.0};
    const check::StepEstimate e = n.estimate();
    ASSERT_TRUE(e.known);
    // omega^2 = 2k/m = 100, gamma = omega^2 damp/k = 5; the root of
    // 100 dt^2 + 10 dt - 4 = 0 is (-10 + sqrt(1700)) / 200.
    EXPECT_NEAR(e.omega, 10.0, 1e-9);
    EXPECT_NEAR(e.gamma, 5.0, 1e-9);
    EXPECT_NEAR(e.longest_step, (-10.0 + std::sqrt(1700.0)) / 200.0, 1e-10);
    // The integrator itself agrees on both sides of the bound.
    EXPECT_TRUE(simulation_settles(100.0, 5.0, 2.0, 0.99 * e.longest_step));
    EXPECT_FALSE(simulation_settles(100.0, 5.0, 2.0, 1.01 * e.longest_step));
}

TEST(TimeStep, MixedDampingPairsTheWorstFrequencyWithTheWorstRate)
{
    // Pair A: k 100, no damp (omega^2 200). Pair B: k 1, damp 50 (omega^2 2,
    // gamma 100). Apart, their steps are 2/sqrt(200) and 4/(100 + sqrt(10008)).
    Net n = two_pairs({0, 1, 0}, {100.0, 1.0});
    n.damp = {0.0, 50.0};
    const check::StepEstimate e = n.estimate();
    ASSERT_TRUE(e.known);
    EXPECT_NEAR(e.omega * e.omega, 200.0, 1e-6);
    EXPECT_NEAR(e.gamma, 100.0, 1e-6);
    const double a = 2.0 / std::sqrt(200.0), b = 4.0 / (100.0 + std::sqrt(10008.0));
    EXPECT_LE(e.longest_step, std::min(a, b));
    EXPECT_NEAR(e.longest_step, 4.0 / (100.0 + std::sqrt(10800.0)), 1e-12);
}

// Damping alone limits the step: with no k, x' decays at rate gamma and
// explicit Euler is stable for dt < 2 / gamma; gamma = 2 damp / m for two
// equal masses.
TEST(TimeStep, DampingAloneLimitsTheStep)
{
    Net n = pair({0, 0, 0}, 2.0, {1, 0, 0}, 2.0, 0.0);
    n.damp = {5.0};
    const check::StepEstimate e = n.estimate();
    ASSERT_TRUE(e.known);
    EXPECT_NEAR(e.gamma, 5.0, 1e-9);
    EXPECT_NEAR(e.longest_step, 0.4, 1e-12);
}

// Values far beyond the range where k / m is a double still give the
// step, which only scales with them: k 1e200 and m 1e-200 against k 1, m 1.
TEST(TimeStep, ExtremeValuesScaleTheStep)
{
    const check::StepEstimate unit = pair({0, 0, 0}, 1.0, {1, 0, 0}, 1.0, 1.0).estimate();
    const check::StepEstimate extreme = pair({0, 0, 0}, 1e-200, {1, 0, 0}, 1e-200, 1e200).estimate();
    ASSERT_TRUE(unit.known);
    ASSERT_TRUE(extreme.known);
    EXPECT_NEAR(extreme.longest_step / unit.longest_step, 1e-200, 1e-210);
}

TEST(TimeStep, NothingToEstimate)
{
    const Net two = pair({0, 0, 0}, 1.0, {1, 0, 0}, 1.0, 1.0);
    struct Row {
        const char* name;
        Net net;
    };
    std::vector<Row> rows;
    const auto with = [&](const char* name, auto change) {
        Net n = two;
        change(n);
        rows.push_back({name, n});
    };
    with("no spring", [](Net& n) { n.springs.clear(); });
    with("a zero mass", [](Net& n) { n.masses[1] = 0.0; });
    with("a negative mass", [](Net& n) { n.masses[1] = -1.0; });
    with("an index out of range", [](Net& n) { n.springs[1] = 2; });
    with("a spring to itself only", [](Net& n) { n.springs[1] = 0; });
    with("no stiffness and no damping", [](Net& n) { n.k = {0.0}; });
    with("a negative stiffness", [](Net& n) { n.k = {-1.0}; });
    with("a stiffness list of the wrong size", [](Net& n) { n.k = {1.0, 1.0}; });
    with("a position that is not a number", [](Net& n) { n.positions[4] = std::nan(""); });
    with("positions short of the masses", [](Net& n) { n.positions.pop_back(); });
    with("a negative damp", [](Net& n) { n.damp = {-1.0}; });
    ASSERT_TRUE(two.estimate().known);
    for (const Row& row : rows) {
        EXPECT_FALSE(row.net.estimate().known) << row.name;
    }
}

// The generated body's own network, read back by the checker, against the
// dense computation: every object has the template's mass 10, every spring
// the connection template's k 1E4 and damp 5E2.
TEST(TimeStep, GeneratedBodyAgreesWithDenseComputation)
{
    const std::string text = check_test::generate(3, 4, "p");
    ASSERT_NE(text.find("mass\t\t{ 10 }"), std::string::npos);
    ASSERT_NE(text.find("damp\t\t{ 5E2 }\n\tk\t\t\t{ 1E4 }"), std::string::npos);
    const check_test::Checked checked = check_test::check_text(text);
    const check::Model& model = checked.result->model;
    Net net;
    for (const check::Mass& mass : model.masses) {
        ASSERT_TRUE(mass.known());
        net.add_mass(mass.position.x, mass.position.y, mass.position.z, 10.0);
    }
    model.springs.for_each([&](std::uint64_t key, const check::Spring&) {
        net.join(static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key));
    });
    // 3 stacks of 4, two poles and the centre; 56 connections.
    ASSERT_EQ(net.masses.size(), 15u);
    ASSERT_EQ(net.springs.size(), 2u * 56u);
    net.k = {1e4};
    net.damp = {5e2};
    const double exact = dense_highest(net);
    const check::StepEstimate e = net.estimate();
    ASSERT_TRUE(e.known);
    EXPECT_GE(e.omega * e.omega, exact * (1 - 1e-12));
    EXPECT_NEAR(e.omega * e.omega, exact, 1e-8 * exact);
    EXPECT_NEAR(e.gamma, exact * 5e2 / 1e4, 1e-8 * e.gamma);
    const double root = (-e.gamma + std::sqrt(e.gamma * e.gamma + 4.0 * exact)) / exact;
    EXPECT_NEAR(e.longest_step, root, 1e-8 * root);
}

// The estimate made ahead, when the camera opens, stands only for the
// network it was made from: a spring given after the camera's blocks makes
// the check estimate again, and the step is that of the network the
// document ends with.
TEST(TimeStep, EstimateMadeAheadStandsOnlyForItsNetwork)
{
    const std::string text = check_test::generate(8, 12, "ball");
    const std::string spring = "connection\n{\n\ttemplate\t{ \"ball\" }\n\tconnect\t\t{ \"ball 0_0\", \"ball 4_6\" }\n"
                               "\tlength\t\t{ 0.25 }\n\tname\t\t{ \"a far spring\" }\n}\n\n";
    const std::size_t camera = text.find("\ncamera\n{") + 1;
    const std::string before = text.substr(0, camera) + spring + text.substr(camera);
    const std::string after = text + "\n" + spring;
    const check_test::Checked ahead_is_right = check_test::check_text(before);
    const check_test::Checked ahead_is_stale = check_test::check_text(after);
    const check_test::Checked without = check_test::check_text(text);
    ASSERT_TRUE(ahead_is_right.result->physics.step.known);
    ASSERT_TRUE(ahead_is_stale.result->physics.step.known);
    EXPECT_EQ(ahead_is_stale.result->physics.step.longest_step, ahead_is_right.result->physics.step.longest_step);
    // The far spring, short and stiff beside its length, changes the step.
    EXPECT_NE(ahead_is_stale.result->physics.step.longest_step, without.result->physics.step.longest_step);
}

}  // namespace
