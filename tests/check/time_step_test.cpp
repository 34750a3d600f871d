// The time-step estimate against closed forms, an explicit dense
// computation, and a simulation of symplectic Euler itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "check/verify/scene_bodies.hpp"
#include "check/verify/spring_network.hpp"
#include "check/verify/time_step.hpp"
#include "support.hpp"

namespace {

// A network that owns its arrays.
struct Net {
    std::vector<double> positions, masses;
    std::vector<std::uint32_t> springs;
    std::vector<double> k = {1.0}, damp;
    std::vector<double> rest;  // one per spring, or empty: every spring at rest
    double air = 0.0;

    std::uint32_t add_mass(double x, double y, double z, double mass = 1.0)
    {
        positions.insert(positions.end(), {x, y, z});
        masses.push_back(mass);
        return static_cast<std::uint32_t>(masses.size() - 1);
    }
    void join(std::uint32_t a, std::uint32_t b) { springs.insert(springs.end(), {a, b}); }
    check::SpringNetwork view() const { return {positions, masses, springs, k, damp, rest, air}; }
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

// A dense symmetric matrix of n rows, row by row.
struct Dense {
    std::size_t n = 0;
    std::vector<double> a;
};

// The symmetric form M^-1/2 W M^-1/2 of the stiffness (`stiffness` true)
// or the damping of the network, written out in full from its definition:
// the stiffness of each spring is the derivative of its force
// k (L - L0) u, k u u^T + (T / L)(I - u u^T) with T = k (L - L0), the
// negative block of a compressed spring included; the damping of a spring
// damp u u^T, and the air's air I on every mass.
Dense dense_matrix(const Net& net, bool stiffness)
{
    Dense m{net.positions.size(), std::vector<double>(net.positions.size() * net.positions.size(), 0.0)};
    const std::size_t n = m.n;
    for (std::size_t s = 0; s < net.springs.size() / 2; ++s) {
        const std::size_t i = net.springs[2 * s], j = net.springs[2 * s + 1];
        double u[3], length = 0.0;
        for (std::size_t c = 0; c < 3; ++c) {
            u[c] = net.positions[3 * j + c] - net.positions[3 * i + c];
            length += u[c] * u[c];
        }
        length = std::sqrt(length);
        for (double& c : u) {
            c /= length;
        }
        const double w = stiffness ? spring_value(net.k, s) : (net.damp.empty() ? 0.0 : spring_value(net.damp, s));
        const double across = stiffness && !net.rest.empty() ? w * (length - net.rest[s]) / length : 0.0;
        for (std::size_t r = 0; r < 3; ++r) {
            for (std::size_t c = 0; c < 3; ++c) {
                const double block = w * u[r] * u[c] + across * ((r == c ? 1.0 : 0.0) - u[r] * u[c]);
                const double mi = net.masses[i], mj = net.masses[j];
                m.a[(3 * i + r) * n + 3 * i + c] += block / mi;
                m.a[(3 * j + r) * n + 3 * j + c] += block / mj;
                m.a[(3 * i + r) * n + 3 * j + c] -= block / std::sqrt(mi * mj);
                m.a[(3 * j + r) * n + 3 * i + c] -= block / std::sqrt(mi * mj);
            }
        }
    }
    for (std::size_t r = 0; !stiffness && r < n; ++r) {
        m.a[r * n + r] += net.air / net.masses[r / 3];
    }
    return m;
}

// The highest eigenvalue of a dense symmetric matrix, found by bisection:
// sigma is above every eigenvalue exactly when sigma I - A has a Cholesky
// factor.
double dense_top(const Dense& m)
{
    const std::size_t n = m.n;
    const std::vector<double>& a = m.a;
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

// Two estimates, both known, that agree to the bit.
void expect_same_estimate(const check::StepEstimate& e, const check::StepEstimate& reference,
                          const std::string& where = "")
{
    ASSERT_TRUE(reference.known) << where;
    ASSERT_TRUE(e.known) << where;
    EXPECT_EQ(e.omega, reference.omega) << where;
    EXPECT_EQ(e.gamma, reference.gamma) << where;
    EXPECT_EQ(e.longest_step, reference.longest_step) << where;
}

// The highest eigenvalue of M^-1/2 K M^-1/2.
double dense_highest(const Net& net)
{
    return dense_top(dense_matrix(net, true));
}

// The exact longest stable step of symplectic Euler with explicit damping
// on the linearised network: the dt at which the top eigenvalue of
// dt^2 A + 2 dt B reaches 4, A and B the symmetric forms of M^-1 K and
// M^-1 C, found by bisection. For positive semi-definite A and B that
// eigenvalue grows with dt.
double dense_longest_step(const Net& net)
{
    const Dense a = dense_matrix(net, true), b = dense_matrix(net, false);
    const auto stable = [&](double dt) {
        Dense m{a.n, std::vector<double>(a.a.size())};
        for (std::size_t i = 0; i < m.a.size(); ++i) {
            m.a[i] = dt * dt * a.a[i] + 2.0 * dt * b.a[i];
        }
        return dense_top(m) < 4.0;
    };
    double low = 0.0, high = 1.0;
    while (stable(high)) {
        high *= 2.0;
    }
    for (int i = 0; i < 60; ++i) {
        const double middle = 0.5 * (low + high);
        (stable(middle) ? low : high) = middle;
    }
    return low;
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
    // Undamped: the step is 2 / omega, to the last bit where omega^2 is a
    // double of its own (no detour through logarithms).
    EXPECT_NEAR(e.longest_step, 2.0 / std::sqrt(c.omega2), 1e-8 / std::sqrt(c.omega2));
    EXPECT_EQ(e.longest_step, 2.0 / e.omega);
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

// The lengths of the network's springs at the start, each times `factor`:
// rest lengths that every spring is stretched (factor below 1) or
// compressed (above 1) from.
std::vector<double> scaled_lengths(const Net& net, double factor)
{
    std::vector<double> rest;
    for (std::size_t s = 0; s < net.springs.size() / 2; ++s) {
        const std::size_t i = net.springs[2 * s], j = net.springs[2 * s + 1];
        double squared = 0.0;
        for (std::size_t c = 0; c < 3; ++c) {
            const double d = net.positions[3 * j + c] - net.positions[3 * i + c];
            squared += d * d;
        }
        rest.push_back(factor * std::sqrt(squared));
    }
    return rest;
}

// Springs under tension, damping alone and the air, against the dense
// computation: the top frequency and damping rate are those of the dense
// matrices, and the step is never longer than the exact one, the dt at
// which dt^2 A + 2 dt B reaches 4; it is equal to it where the two
// matrices commute (`paired_exactly`), and otherwise within the pairing's
// cost (under 2% for tension alone, about 10% with mixed damping).
TEST(TimeStep, StartStateAgainstTheDenseComputation)
{
    struct Row {
        const char* name;
        Net net;
        bool paired_exactly;
    };
    std::vector<Row> rows;
    const auto with = [&](const char* name, bool exact, auto change) {
        Net n = ring_and_centre(6);
        n.k = {400.0};
        n.damp = {3.0};
        change(n);
        rows.push_back({name, n, exact});
    };
    with("every spring at half its start length", false, [](Net& n) { n.rest = scaled_lengths(n, 0.5); });
    with("rest lengths of 0.001", false, [](Net& n) { n.rest.assign(n.springs.size() / 2, 0.001); });
    with("one spring stretched by a tenth", false, [](Net& n) {
        n.rest = scaled_lengths(n, 1.0);
        n.rest[3] /= 1.1;
    });
    with("stretched, undamped", true, [](Net& n) {
        n.rest = scaled_lengths(n, 0.8);
        n.damp.clear();
    });
    with("damping alone", true, [](Net& n) { n.k = {0.0}; });
    // A k of 0 has no tension to add, however far the spring is stretched.
    with("damping alone, stretched", true, [](Net& n) {
        n.k = {0.0};
        n.rest = scaled_lengths(n, 0.5);
    });
    with("air on equal masses", true, [](Net& n) { n.air = 50.0; });
    with("air alone", true, [](Net& n) {
        n.damp.clear();
        n.air = 50.0;
    });
    with("air on unequal masses", false, [](Net& n) {
        n.masses[2] = 4.0;
        n.air = 50.0;
    });
    with("air, tension and mixed damping", false, [](Net& n) {
        n.rest = scaled_lengths(n, 0.7);
        n.damp.assign(n.springs.size() / 2, 1.0);
        n.damp[0] = 20.0;
        n.air = 10.0;
    });
    for (const Row& row : rows) {
        const check::StepEstimate e = row.net.estimate();
        ASSERT_TRUE(e.known) << row.name;
        // The bisection finds a zero eigenvalue to within 1e-15.
        const double omega2 = dense_highest(row.net), gamma = dense_top(dense_matrix(row.net, false));
        EXPECT_GE(e.omega * e.omega, omega2 * (1 - 1e-12) - 1e-15) << row.name;
        EXPECT_NEAR(e.omega * e.omega, omega2, 1e-8 * omega2 + 1e-15) << row.name;
        EXPECT_GE(e.gamma, gamma * (1 - 1e-12) - 1e-15) << row.name;
        EXPECT_NEAR(e.gamma, gamma, 1e-8 * gamma + 1e-15) << row.name;
        const double exact = dense_longest_step(row.net);
        EXPECT_LE(e.longest_step, exact * (1 + 1e-12)) << row.name;
        EXPECT_NEAR(e.longest_step, exact, (row.paired_exactly ? 1e-8 : 0.12) * exact) << row.name;
        // The certain step is shorter, and not by much.
        EXPECT_LE(e.certain_step, e.longest_step) << row.name;
        EXPECT_GE(e.certain_step, 0.7 * exact) << row.name;
    }
}

// A compressed spring's geometric block is negative; the estimate leaves it
// out, and so stays above the top of the exact linearisation: the network
// compressed is judged as the same network at rest.
TEST(TimeStep, CompressedSpringsAreJudgedAsAtRest)
{
    Net at_rest = ring_and_centre(6);
    at_rest.k = {400.0};
    Net compressed = at_rest;
    compressed.rest = scaled_lengths(compressed, 1.5);
    const check::StepEstimate e = compressed.estimate(), rest = at_rest.estimate();
    ASSERT_TRUE(e.known);
    ASSERT_TRUE(rest.known);
    EXPECT_EQ(e.omega, rest.omega);
    EXPECT_EQ(e.longest_step, rest.longest_step);
    const double exact = dense_highest(compressed);
    EXPECT_LT(exact, dense_highest(at_rest) * (1 - 1e-3));
    EXPECT_GE(e.omega * e.omega, exact);
}

// Rest lengths that put no spring under tension change nothing: springs
// at their start lengths, or shorter, are judged exactly as with no rest
// lengths given, damping and the air included (each spring's damp / k and
// the masses are the same, so gamma is the frequency's). A block of 3 x 2 x
// 2 masses on a unit lattice, joined along its edges and across some faces:
// every spring's largest component is 1, so its length is the same however
// it is worked out.
TEST(TimeStep, RestLengthsWithoutTensionChangeNothing)
{
    Net block;
    const auto at = [](int i, int j, int l) { return static_cast<std::uint32_t>(4 * i + 2 * j + l); };
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 2; ++j) {
            for (int l = 0; l < 2; ++l) {
                block.add_mass(i, j, l);
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 2; ++j) {
            for (int l = 0; l < 2; ++l) {
                if (i + 1 < 3) {
                    block.join(at(i, j, l), at(i + 1, j, l));
                }
                if (j + 1 < 2) {
                    block.join(at(i, j, l), at(i, j + 1, l));
                }
                if (l + 1 < 2) {
                    block.join(at(i, j, l), at(i, j, l + 1));
                }
                if (i + 1 < 3 && j + 1 < 2) {
                    block.join(at(i, j, l), at(i + 1, j + 1, l));
                }
                if (j + 1 < 2 && l + 1 < 2) {
                    block.join(at(i, j, l), at(i, j + 1, l + 1));
                }
            }
        }
    }
    block.k = {400.0};
    block.damp = {3.0};
    block.air = 50.0;
    const check::StepEstimate free = block.estimate();
    ASSERT_TRUE(free.known);
    for (const double factor : {1.0, 1.5}) {
        Net n = block;
        n.rest = scaled_lengths(n, factor);
        expect_same_estimate(n.estimate(), free, std::to_string(factor));
    }
}

// Lanczos takes 40 steps at the most, one sweep over the springs each. A
// straight chain of N equal masses has N modes (0 and N - 1 along it), so
// N steps span them all and find the top, 4k/m sin^2((N - 1) pi / 2N),
// exactly: up to 40 masses the estimate is exact; at 41 the run stops a
// step short of it, and errs high.
TEST(TimeStep, LanczosIsExactUpToItsLastStep)
{
    for (const int count : {39, 40, 41}) {
        Net n;
        for (int i = 0; i < count; ++i) {
            n.add_mass(0.3 * i, 0.4 * i, 0);
        }
        for (std::uint32_t i = 0; i + 1 < static_cast<std::uint32_t>(count); ++i) {
            n.join(i, i + 1);
        }
        const double s = std::sin((count - 1) * std::numbers::pi / (2.0 * count)), exact = 4.0 * s * s;
        const check::StepEstimate e = n.estimate();
        ASSERT_TRUE(e.known) << count;
        EXPECT_GE(e.omega * e.omega, exact * (1 - 1e-12)) << count;
        if (count <= 40) {
            EXPECT_NEAR(e.omega * e.omega, exact, 1e-12 * exact) << count;
        } else {
            EXPECT_GT(e.omega * e.omega, exact * (1 + 1e-8)) << count;
            EXPECT_LT(e.omega * e.omega, exact * 1.01) << count;
        }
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

// Two pairs of unit masses apart, pair A with k 100 (omega^2 200). Where
// the pairs' damp / k differ, the worst frequency is paired with the worst
// rate: pair B with damp 50 has gamma 100 whatever its k, and the step is
// 4/(100 + sqrt(100^2 + 4 200)), below each pair's own (2/sqrt(200), and
// 4/(100 + sqrt(10008)) for k 1, 2/100 for k 0). Where they share it,
// the rate is that of the top mode, 2 damp, and the pairing is exact.
TEST(TimeStep, MixedDampingPairsTheWorstFrequencyWithTheWorstRate)
{
    struct Row {
        const char* name;
        std::vector<double> k, damp;
        double gamma, step;
    };
    const Row rows[] = {
        {"k 1 and damp 50 beside an undamped pair",
         {100.0, 1.0},
         {0.0, 50.0},
         100.0,
         4.0 / (100.0 + std::sqrt(10800.0))},
        {"damp 50 with no k beside an undamped pair",
         {100.0, 0.0},
         {0.0, 50.0},
         100.0,
         4.0 / (100.0 + std::sqrt(10800.0))},
        {"damp / k 0.1 on both pairs", {100.0, 1.0}, {10.0, 0.1}, 20.0, 4.0 / (20.0 + std::sqrt(1200.0))},
    };
    for (const Row& row : rows) {
        Net n = two_pairs({0, 1, 0}, row.k);
        n.damp = row.damp;
        const check::StepEstimate e = n.estimate();
        ASSERT_TRUE(e.known) << row.name;
        EXPECT_NEAR(e.omega * e.omega, 200.0, 1e-6) << row.name;
        EXPECT_NEAR(e.gamma, row.gamma, 1e-6) << row.name;
        EXPECT_LE(e.longest_step, 2.0 / std::sqrt(200.0)) << row.name;
        EXPECT_NEAR(e.longest_step, row.step, 1e-12) << row.name;
    }
}

// On equal masses the air adds its rate air / m to every mode's: gamma is
// the springs' own plus the air's, to the rounding of the sum, however
// large the air (a run of its own on the damping would stop where its
// residual is 1e-10 of the air, far from the springs' part).
TEST(TimeStep, TheAirAddsItsRateOnEqualMasses)
{
    Net n = ring_and_centre(6);
    n.k = {400.0};
    n.damp = {3.0};
    const check::StepEstimate still = n.estimate();
    ASSERT_TRUE(still.known);
    for (const double air : {0.5, 50.0, 1e8}) {
        n.air = air;
        const check::StepEstimate e = n.estimate();
        ASSERT_TRUE(e.known) << air;
        EXPECT_EQ(e.omega, still.omega) << air;
        EXPECT_NEAR(e.gamma, still.gamma + air, 1e-14 * e.gamma) << air;
    }
}

// Damps / k that differ by at most 1e-12 of the first are one ratio, and
// the network is judged as if they were all the first: so it is at exactly
// that difference. The k is 1 and the air 1, the largest of the damping,
// so that the ratios are the damps as written: 5e15 and 5e15 + 5000 units
// of 2^-53, 5000 of which are 1e-12 of the first to the last bit.
TEST(TimeStep, DampsAtTheToleranceShareOneRatio)
{
    const double first = std::ldexp(5e15, -53), other = std::ldexp(5e15 + 5000, -53);
    ASSERT_EQ(other - first, 1e-12 * first);
    Net n = ring_and_centre(6);
    n.k = {1.0};
    n.air = 1.0;
    n.damp = {first};
    const check::StepEstimate shared = n.estimate();
    n.damp.assign(n.springs.size() / 2, first);
    n.damp[3] = other;
    expect_same_estimate(n.estimate(), shared);
}

// The air alone damps each mass at its own rate air / m, and the worst is
// the least mass's, exactly: so it is with no damp written, or a damp of 0
// on every spring, on unequal masses.
TEST(TimeStep, TheAirAloneDampsAtTheLeastMassesRate)
{
    for (const bool written : {false, true}) {
        Net n = ring_and_centre(4);
        n.masses[2] = 4.0;
        n.k = {400.0};
        n.damp = written ? std::vector<double>{0.0} : std::vector<double>{};
        n.air = 50.0;
        const check::StepEstimate e = n.estimate();
        ASSERT_TRUE(e.known) << written;
        EXPECT_EQ(e.gamma, 50.0) << written;
    }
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
// step, which only scales with them as sqrt(m / k): against k 1, m 1, k
// 1e200 on m 1e-200 (k / m overflows) and k 1e-300 on m 1e100 (it
// underflows to 0).
TEST(TimeStep, ExtremeValuesScaleTheStep)
{
    struct Row {
        double mass, k;
        double ratio;  // of the step to the unit pair's
    };
    const Row rows[] = {{1e-200, 1e200, 1e-200}, {1e100, 1e-300, 1e200}};
    const check::StepEstimate unit = pair({0, 0, 0}, 1.0, {1, 0, 0}, 1.0, 1.0).estimate();
    ASSERT_TRUE(unit.known);
    for (const Row& row : rows) {
        const check::StepEstimate extreme = pair({0, 0, 0}, row.mass, {1, 0, 0}, row.mass, row.k).estimate();
        ASSERT_TRUE(extreme.known) << row.k;
        EXPECT_NEAR(extreme.longest_step / unit.longest_step, row.ratio, 1e-10 * row.ratio) << row.k;
    }
}

// A spring from a mass to itself holds nothing: the pair is judged the
// same with one beside it, however large its k or damp (once, its k set the
// scale, and the pair's k, 1e324 times smaller, was lost to it).
TEST(TimeStep, SpringsToThemselvesChangeNothing)
{
    struct Row {
        const char* name;
        double k, damp, own_k, own_damp;
    };
    const Row rows[] = {
        {"a k far above the pair's", 1e-20, 0.0, 1e304, 0.0},
        {"a k and a damp far above the pair's", 1e-20, 1e-21, 1e304, 1e304},
        {"a damp far above the pair's, which has no k", 0.0, 1e-21, 0.0, 1e304},
        {"a k and no damp beside a damped pair", 1.0, 0.1, 1e30, 0.0},
    };
    for (const Row& row : rows) {
        Net n = pair({0, 0, 0}, 1.0, {1, 0, 0}, 1.0, row.k);
        n.damp = {row.damp};
        const check::StepEstimate alone = n.estimate();
        n.join(0, 0);
        n.k = {row.k, row.own_k};
        n.damp = {row.damp, row.own_damp};
        expect_same_estimate(n.estimate(), alone, row.name);
    }
}

// A heavy pair on k 1 beside a light mass 1 that a spring of k 0 (or next
// to it) holds: the step is the pair's, 2 / omega with omega^2 = 2 / M,
// however much heavier the pair. The network scaled to its least mass is
// then far below 1: its squares underflowed, and the estimate was lost.
TEST(TimeStep, LightMassHeldByNothingBesideAHeavyPair)
{
    struct Row {
        double heavy, light_k;
    };
    const Row rows[] = {{1e100, 0.0}, {1e200, 0.0}, {1e300, 0.0}, {1e200, 1e-250}};
    for (const Row& row : rows) {
        Net n;
        n.add_mass(0, 0, 0);
        n.add_mass(5, 0, 0, row.heavy);
        n.add_mass(6, 0, 0, row.heavy);
        n.join(0, 1);
        n.join(1, 2);
        n.k = {row.light_k, 1.0};
        const check::StepEstimate e = n.estimate();
        ASSERT_TRUE(e.known) << row.heavy << " " << row.light_k;
        EXPECT_NEAR(e.omega / std::sqrt(2.0 / row.heavy), 1.0, 1e-10) << row.heavy << " " << row.light_k;
        EXPECT_NEAR(e.longest_step * e.omega, 2.0, 1e-10) << row.heavy << " " << row.light_k;
    }
}

// At the very edge of the range, the pair 1e308 times heavier than the
// light mass, the scaled matrix is subnormal: the bisection for the top of
// its run goes down to neighbouring doubles. The estimate may then be
// lost, but it ends, and a step it gives is never too long: neither the
// pair's frequency sqrt(2 k / M) nor its damping rate 2 damp / M is
// understated.
TEST(TimeStep, EstimateEndsAtTheEdgeOfTheRange)
{
    struct Row {
        double k, damp;
    };
    for (const double heavy : {1e308, 1.7e308, 1.79e308}) {
        for (const Row row : {Row{1.0, 0.0}, Row{0.0, 1.0}}) {
            Net n;
            n.add_mass(0, 0, 0);
            n.add_mass(5, 0, 0, heavy);
            n.add_mass(6, 0, 0, heavy);
            n.join(0, 1);
            n.join(1, 2);
            n.k = {0.0, row.k};
            n.damp = {0.0, row.damp};
            const check::StepEstimate e = n.estimate();
            EXPECT_TRUE(!e.known || (e.omega >= std::sqrt(2.0 * row.k / heavy) * (1 - 1e-10) &&
                                     e.gamma >= 2.0 * row.damp / heavy * (1 - 1e-10)))
                << heavy << ", k " << row.k << ", damp " << row.damp << ": omega " << e.omega << ", gamma " << e.gamma;
        }
    }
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
    with("a zero mass", [](Net& n) { n.masses[1] = 0.0; });
    with("a negative mass", [](Net& n) { n.masses[1] = -1.0; });
    with("an index out of range", [](Net& n) { n.springs[1] = 2; });
    with("a negative stiffness", [](Net& n) { n.k = {-1.0}; });
    with("a stiffness list of the wrong size", [](Net& n) { n.k = {1.0, 1.0}; });
    with("a position that is not a number", [](Net& n) { n.positions[4] = std::nan(""); });
    with("positions short of the masses", [](Net& n) { n.positions.pop_back(); });
    with("a negative damp", [](Net& n) { n.damp = {-1.0}; });
    // Only the air holds here (the damp is nothing beside it), which it
    // cannot do with a mass of 0.
    with("a zero mass held by the air alone", [](Net& n) {
        n.masses[1] = 0.0;
        n.k = {0.0};
        n.damp = {1e-300};
        n.air = 1e30;
    });
    // Scaled to the light mass alone, the heavy ones are beyond a double,
    // and so are the modes of the springs between them.
    for (const double k : {1.0, 0.0}) {
        with(k == 0.0 ? "masses too far apart, damping alone" : "masses too far apart", [k](Net& n) {
            n.masses = {1e300, 1e300};
            n.k = {k};
            n.damp = {1.0};
            n.add_mass(5, 0, 0, 1e-300);
        });
    }
    with("a start of the wrong size", [](Net&) {});
    with("a start of zeros", [](Net&) {});
    ASSERT_TRUE(two.estimate().known);
    for (const Row& row : rows) {
        const std::string name = row.name;
        const std::vector<double> start(name == "a start of zeros" ? 6 : 5, 0.0);
        const bool of_start = name.starts_with("a start");
        EXPECT_FALSE((of_start ? check::estimate_time_step(row.net.view(), start) : row.net.estimate()).known)
            << row.name;
    }
}

// Where no spring holds (none at all, one from a mass to itself, or every
// k and damp 0), the air alone damps each mass at air / m, and explicit
// Euler on the least mass is stable for dt < 2 m / air; with no air no
// force acts and every step is stable. Both are known, and certain.
TEST(TimeStep, TheAirAloneOrNoForceAtAll)
{
    struct Row {
        const char* name;
        std::function<void(Net&)> change;
    };
    const Row rows[] = {
        {"no spring", [](Net& n) { n.springs.clear(); }},
        {"a spring to itself only", [](Net& n) { n.springs[1] = 0; }},
        {"no stiffness and no damping", [](Net& n) { n.k = {0.0}; }},
        {"no stiffness and a damp of 0",
         [](Net& n) {
             n.k = {0.0};
             n.damp = {0.0};
         }},
    };
    for (const Row& row : rows) {
        Net n = pair({0, 0, 0}, 10.0, {1, 0, 0}, 4.0, 1.0);
        row.change(n);
        const check::StepEstimate still = n.estimate();
        ASSERT_TRUE(still.known) << row.name;
        EXPECT_FALSE(still.springs_hold) << row.name;
        EXPECT_TRUE(still.unlimited) << row.name;
        EXPECT_EQ(still.longest_step, INFINITY) << row.name;
        EXPECT_EQ(still.certain_step, INFINITY) << row.name;
        n.air = 5000.0;
        const check::StepEstimate air = n.estimate();
        ASSERT_TRUE(air.known) << row.name;
        EXPECT_FALSE(air.unlimited) << row.name;
        EXPECT_EQ(air.omega, 0.0) << row.name;
        EXPECT_EQ(air.gamma, 5000.0 / 4.0) << row.name;
        EXPECT_EQ(air.longest_step, 2.0 * 4.0 / 5000.0) << row.name;
        EXPECT_EQ(air.certain_step, air.longest_step) << row.name;
        if (!n.springs.empty() && n.springs[0] != n.springs[1]) {
            EXPECT_NEAR(air.longest_step, dense_longest_step(n), 1e-12) << row.name;
        }
    }
    EXPECT_TRUE(pair({0, 0, 0}, 1.0, {1, 0, 0}, 1.0, 1.0).estimate().springs_hold);
}

// A start that holds nothing of the top mode cannot hide it: a Lanczos run
// from it never leaves the modes it holds (the two masses of a pair moving
// alike, or opposite masses of a star moving opposite ways, stay so to the
// bit), and the estimate still reaches the top mode of every spring alone
// and of every mass alone.
// - a stiff pair apart from a ring, in several directions: the spring
//   alone is the top mode, 2 k / m, and the estimate is the dense
//   computation's;
// - a light mass held by six springs to six 10^4 times heavier ones along
//   the axes: the mass alone, 2 k / m, is the top but for k / M; each
//   spring alone gives half of it.
TEST(TimeStep, AStartBlindToTheTopModeCannotHideIt)
{
    struct Row {
        std::string name;
        Net net;
        std::vector<double> start;
        double alone;  // the top mode of the spring or mass alone
        double off;    // how far the top is above it, at most, as a part of it
    };
    std::vector<Row> rows;
    for (const std::array<double, 3> direction :
         {std::array<double, 3>{1, 0, 0}, {0, 0, 1}, {0.6, -0.8, 0}, {0.48, 0.6, -0.64}}) {
        Net n = ring_and_centre(6);
        n.k.assign(n.springs.size() / 2, 1.0);
        n.damp.assign(n.springs.size() / 2, 0.05);
        const std::uint32_t p = n.add_mass(4, 0, 0), q = n.add_mass(4 + direction[0], direction[1], direction[2]);
        n.join(p, q);
        n.k.push_back(8.0);
        n.damp.push_back(0.4);  // the ring's damp / k
        std::vector<double> start(n.positions.size());
        for (std::size_t i = 0; i < start.size(); ++i) {
            const std::size_t mass = std::min<std::size_t>(i / 3, p);  // mass q as mass p
            start[i] = std::sin(1.0 + static_cast<double>(3 * mass + i % 3));
        }
        rows.push_back({"a pair along " + std::to_string(direction[0]) + ", " + std::to_string(direction[1]) + ", " +
                            std::to_string(direction[2]),
                        n, start, 16.0, 1e-12});
    }
    {
        Net star;
        star.add_mass(0, 0, 0);
        std::vector<double> start(3, 0.0);
        for (int axis = 0; axis < 3; ++axis) {
            for (const double side : {1.0, -1.0}) {
                std::array<double, 3> at{0, 0, 0};
                at[static_cast<std::size_t>(axis)] = side;
                star.join(0, star.add_mass(at[0], at[1], at[2], 1e4));
                for (int c = 0; c < 3; ++c) {
                    start.push_back(side * (1.0 + c + 3 * axis));
                }
            }
        }
        rows.push_back({"a light mass among heavy ones", star, start, 2.0, 1e-4});
    }
    for (const Row& row : rows) {
        const check::StepEstimate blind = check::estimate_time_step(row.net.view(), row.start);
        ASSERT_TRUE(blind.known) << row.name;
        const double exact = dense_longest_step(row.net), top = dense_highest(row.net);
        ASSERT_LE(top, row.alone * (1 + row.off)) << row.name;
        EXPECT_GE(blind.omega * blind.omega, row.alone * (1 - 1e-12)) << row.name;
        EXPECT_NEAR(blind.longest_step, exact, row.off * exact) << row.name;
        EXPECT_LE(blind.certain_step, exact * (1 + 1e-12)) << row.name;
        // A start that sees the top mode finds it.
        const check::StepEstimate seen = row.net.estimate();
        ASSERT_TRUE(seen.known) << row.name;
        EXPECT_NEAR(seen.longest_step, exact, 1e-8 * exact) << row.name;
        EXPECT_LE(seen.longest_step, exact * (1 + 1e-12)) << row.name;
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

// The network the checker judged in a checked document, as a Net.
Net checked_net(const check_test::Checked& checked)
{
    const check::Model& model = checked.result->model;
    const check::SceneNetworks networks = check::gather_networks(model, check::scene_bodies(model));
    const check::BodyNetwork& body = networks.networks.at(0);
    Net net;
    net.positions = body.positions;
    net.masses = body.masses;
    net.springs = body.springs;
    net.k = body.stiffness;
    net.damp = body.damping;
    net.rest = body.rest;
    net.air = networks.air;
    return net;
}

// Generated bodies, edited, judged at their start by the checker, against
// the dense computation of the exact limit: as generated the step is
// exact; stretched, it is shorter than at rest (by about 2% at half the
// start lengths on 3 x 4, and 4% at rest lengths of 0.001), and within the
// pairing's 2% of the exact one; with damping alone, 2 / gamma (7.02e-4 on
// 8 x 16, where the default dt 0.001 is warned of, with the damping to
// make lighter); the air shortens it.
TEST(TimeStep, GeneratedBodiesAtTheirStartAgreeWithTheDenseComputation)
{
    struct Row {
        const char* name;
        int stacks, slices;
        std::function<std::string(const std::string&)> edit;
        double tolerance;  // of the step against the exact one, relative
    };
    const auto every_length = [](const std::string& t, const std::string& before) {
        std::string out;
        std::size_t copied = 0;
        const std::string open = "\tlength\t\t{ ";
        for (std::size_t at = t.find(open); at != std::string::npos; at = t.find(open, at + 1)) {
            out += t.substr(copied, at + open.size() - copied) + before;
            copied = at + open.size();
        }
        return out + t.substr(copied);
    };
    const Row rows[] = {
        {"as generated", 3, 4, [](const std::string& t) { return t; }, 1e-8},
        {"every spring at half its start length", 3, 4, [&](const std::string& t) { return every_length(t, "0.5 * "); },
         0.02},
        {"every rest length 0.001", 3, 4, [&](const std::string& t) { return every_length(t, "0.001 + 0 * "); }, 0.02},
        {"damping alone", 3, 4,
         [](const std::string& t) { return check_test::replace_once(t, "\tk\t\t\t{ 1E4 }", "\tk\t\t\t{ 0 }"); }, 1e-8},
        {"air 1000", 3, 4,
         [](const std::string& t) { return check_test::replace_once(t, "air\t\t\t{ 0.1 }", "air\t\t\t{ 1E3 }"); },
         1e-8},
    };
    const double at_rest = check_test::check_text(check_test::generate(3, 4)).result->physics.step.longest_step;
    for (const Row& row : rows) {
        const check_test::Checked checked =
            check_test::check_text(row.edit(check_test::generate(row.stacks, row.slices)));
        const check::StepEstimate& e = checked.result->physics.step;
        ASSERT_TRUE(e.known) << row.name;
        const double exact = dense_longest_step(checked_net(checked));
        EXPECT_LE(e.longest_step, exact * (1 + 1e-12)) << row.name;
        EXPECT_NEAR(e.longest_step, exact, row.tolerance * exact) << row.name;
        if (std::string(row.name).find("length") != std::string::npos) {
            EXPECT_LT(exact, 0.99 * at_rest) << row.name;
            EXPECT_GT(exact, 0.9 * at_rest) << row.name;
        }
    }
    const check_test::Checked alone = check_test::check_text(
        check_test::replace_once(check_test::generate(8, 16), "\tk\t\t\t{ 1E4 }", "\tk\t\t\t{ 0 }"));
    EXPECT_NEAR(alone.result->physics.step.longest_step, 7.02e-4, 0.005e-4);
    EXPECT_TRUE(check_test::reports(alone, 2,
                                    "dt 0.001 is longer than the longest stable step 0.000701661 of the springs (k 0 "
                                    "and damp 500 of template connection \"ball\", mass 10 of template object "
                                    "\"ball\"); make dt at most 0.000701661, or the damping lighter",
                                    "error"))
        << alone.diagnostics.front();
}

// The spring network the checker gathers from a document, and what the
// time-step and far-from-rest warnings say of it: bodies that springs join
// are one network, every spring and mass keeps its own values, a length is
// known wherever its ends' positions are, and the limits and ties of the
// messages fall as the rules say.

// Two masses joined by one spring, written out whole, the second `apart`
// along x from the first. The document has no triangles, an error of its
// own; its physics is judged all the same.
struct Pair {
    std::string mass = "1", apart = "1", k = "1", damp = "0";
    std::string rest = "| object{\"pair a\"}.position - object{\"pair b\"}.position |";
    std::string dt = "1", air = "0";

    std::string text() const
    {
        std::string t = "air { " + air + " }\ndt { " + dt + " }\n";
        t += "template object\n{\n\tmass { " + mass + " }\n\tradius { 0 }\n\tname { \"pair\" }\n}\n";
        t += "template connection\n{\n\tdamp { " + damp + " }\n\tk { " + k + " }\n\tname { \"pair\" }\n}\n";
        for (const auto& [name, x] : {std::pair<std::string, std::string>{"pair a", "0"}, {"pair b", apart}}) {
            t += "object\n{\n\ttemplate { \"pair\" }\n\tposition { vector { ";
            t += x;
            t += ", 0, 0 } }\n\tname { \"";
            t += name;
            t += "\" }\n}\n";
        }
        t += "connection\n{\n\ttemplate { \"pair\" }\n\tconnect { \"pair a\", \"pair b\" }\n\tlength { " + rest +
             " }\n\tname { \"pair a->b\" }\n}\n";
        return t;
    }
};

// The text of the first diagnostic of the kind, or empty.
std::string first_of(const check_test::Checked& c, language::Diag id)
{
    for (const language::DiagnosticRecord& r : c.records) {
        if (r.id == id) {
            return r.text;
        }
    }
    return "";
}

// The generated 2 x 3 body with its mass "ball 1_1" made a body of its own,
// "rock", of the same values: springs join the two.
std::string with_rock(const std::string& t)
{
    const std::string rock = "template object\n{\n\tmass\t\t{ 10 }\n\tradius\t\t{ 0.2 }\n\tdamp\t\t{ 1E2 }\n"
                             "\tk\t\t\t{ 1E5 }\n\ttolerance\t{ 0.1 }\n\tname\t\t{ \"rock\" }\n}\n\n";
    const std::string before_1_1 = "\tname\t\t{ \"ball 1_0\" }\n}\n\nobject\n{\n\ttemplate\t{ \"";
    return check_test::replace_once(
        check_test::replace_once(t, "template connection\n", rock + "template connection\n"), before_1_1 + "ball\" }",
        before_1_1 + "rock\" }");
}

// The network is the springs', whatever bodies their masses are named in:
// the one body split in two has the same step, in each body and the scene.
TEST(SpringNetwork, BodiesJoinedBySpringsAreOneNetwork)
{
    const std::string t = check_test::generate(2, 3);
    const check_test::Checked one = check_test::check_text(t), two = check_test::check_text(with_rock(t));
    const check::PhysicsReport& split = two.result->physics;
    ASSERT_TRUE(one.result->physics.step.known);
    ASSERT_EQ(split.bodies.size(), 2u);
    EXPECT_EQ(split.step.longest_step, one.result->physics.step.longest_step);
    for (const check::BodyFigures& body : split.bodies) {
        ASSERT_TRUE(body.step.known);
        EXPECT_EQ(body.step.longest_step, one.result->physics.step.longest_step);
    }
}

// Springs of a k or a damp of their own among those of the template: the
// step is that of the network built here from each spring's own values,
// as the model gives them.
TEST(SpringNetwork, EachSpringKeepsItsOwnValues)
{
    std::string t = check_test::generate(2, 3);
    ASSERT_NE(t.find("air\t\t\t{ 0.1 }"), std::string::npos);
    t = check_test::replace_once(t, "\tname\t\t{ \"ball 0_0->1_1\" }", "\tk { 1e5 }\n\tname\t\t{ \"ball 0_0->1_1\" }");
    t = check_test::replace_once(
        t, "\tname\t\t{ \"ball 0_0->1_0\" }", "\tdamp { 50 }\n\tname\t\t{ \"ball 0_0->1_0\" }");
    const check_test::Checked checked = check_test::check_text(t);
    const check::Model& model = checked.result->model;
    Net net;
    net.k.clear();
    net.air = 0.1;
    for (check::Id id = 0; id < model.masses.size(); ++id) {
        const check::Mass& mass = model.masses[id];
        const check::Cell* m = model.object_field(id, check::TemplateField::mass);
        ASSERT_TRUE(mass.known() && m != nullptr && m->known());
        net.add_mass(mass.position.x, mass.position.y, mass.position.z, m->value.v.x);
    }
    model.springs.for_each([&](std::uint64_t key, const check::Spring& spring) {
        net.join(static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key));
        net.k.push_back(model.spring_field(spring.ordinal, check::SpringField::k)->value.v.x);
        net.damp.push_back(model.spring_field(spring.ordinal, check::SpringField::damp)->value.v.x);
    });
    ASSERT_EQ(std::count(net.k.begin(), net.k.end(), 1e5), 1);
    ASSERT_EQ(std::count(net.damp.begin(), net.damp.end(), 50.0), 1);
    expect_same_estimate(checked.result->physics.step, net.estimate());
}

// In a scene of two bodies each body's shortest spring is measured from
// the positions of its ends: an end whose mass is unknown (1 / 0) leaves it
// as it is, a spring of length 0 included.
TEST(SpringNetwork, AnUnknownMassLeavesTheShortestSpringKnown)
{
    struct Row {
        const char* name;
        std::function<std::string(const std::string&)> edit;
        bool zero;  // the shortest spring is of length 0
    };
    const Row rows[] = {
        {"as generated", [](const std::string& t) { return t; }, false},
        {"0_1 where 0_0 is",
         [](const std::string& t) { return check_test::placed(t, "ball 0_1", "object{\"ball 0_0\"}.position"); }, true},
    };
    const std::string two = with_rock(check_test::generate(2, 3));
    for (const Row& row : rows) {
        const std::string known = row.edit(two);
        const std::string unknown = check_test::replace_once(
            known, "\tname\t\t{ \"ball 0_0\" }", "\tmass { 1 / 0 }\n\tname\t\t{ \"ball 0_0\" }");
        const std::optional<double> shortest = check_test::check_text(known).result->physics.bodies.at(0).shortest;
        ASSERT_TRUE(shortest.has_value()) << row.name;
        EXPECT_EQ(*shortest == 0.0, row.zero) << row.name;
        EXPECT_EQ(check_test::check_text(unknown).result->physics.bodies.at(0).shortest, shortest) << row.name;
    }
}

// A spring whose ends start at one place has length 0 there, far from any
// rest length of its own.
TEST(SpringNetwork, EndsAtOnePlaceStartFarFromRest)
{
    const std::string t = check_test::replace_once(
        check_test::placed(check_test::generate(2, 3), "ball 0_1", "object{\"ball 0_0\"}.position"),
        "\tlength\t\t{ | object{\"ball 0_0\"}.position - object{\"ball 0_1\"}.position | }", "\tlength\t\t{ 0.5 }");
    const check_test::Checked c = check_test::check_text(t);
    EXPECT_TRUE(check_test::reports(c, check_test::line_of(t, "\tconnect\t\t{ \"ball 0_0\", \"ball 0_1\" }"),
                                    "starts at length 0, 0 times its rest length 0.5", "warning"))
        << first_of(c, language::Diag::springs_far_from_rest);
}

// A document that gives no air setting is judged with no air.
TEST(SpringNetwork, NoAirSettingIsNoAir)
{
    const std::string t = check_test::generate(3, 4);
    const check_test::Checked none = check_test::check_text(check_test::replace_once(t, "air\t\t\t{ 0.1 }\n", ""));
    const check_test::Checked zero =
        check_test::check_text(check_test::replace_once(t, "air\t\t\t{ 0.1 }", "air\t\t\t{ 0 }"));
    ASSERT_TRUE(zero.result->physics.step.known);
    EXPECT_TRUE(none.result->physics.step.known);
    EXPECT_EQ(none.result->physics.step.longest_step, zero.result->physics.step.longest_step);
}

// A twentieth of the rest length from it is not yet far: 21 and 19 from
// 20 are a twentieth exactly (0.05 * 20 rounds to 1), a little more is far.
TEST(SpringNetwork, ATwentiethFromRestIsNotFar)
{
    struct Row {
        const char* apart;
        bool far;
    };
    ASSERT_EQ(check::far_from_rest * 20.0, 1.0);
    for (const Row& row : {Row{"21", false}, Row{"19", false}, Row{"21.0001", true}, Row{"18.9999", true}}) {
        Pair p;
        p.apart = row.apart;
        p.rest = "20";
        const check_test::Checked c = check_test::check_text(p.text());
        EXPECT_EQ(first_of(c, language::Diag::springs_far_from_rest).empty(), !row.far) << row.apart;
    }
}

// dt equal to the longest stable step is stable; the double above it is not.
TEST(SpringNetwork, DtOfTheStepItselfIsStable)
{
    const std::string t = check_test::generate(3, 4);
    const double step = check_test::check_text(t).result->physics.step.longest_step;
    for (const auto& [dt, warned] : {std::pair{step, false}, std::pair{std::nextafter(step, 1.0), true}}) {
        const check_test::Checked c = check_test::check_text(
            check_test::replace_once(t, "dt\t\t\t{ 0.001 }", "dt\t\t\t{ " + check_test::exact_text(dt) + " }"));
        ASSERT_EQ(c.result->physics.dt, dt);
        ASSERT_EQ(c.result->physics.step.longest_step, step);
        EXPECT_EQ(first_of(c, language::Diag::dt_too_long).empty(), !warned) << check_test::exact_text(dt);
    }
}

// The advice at its two limits, on a pair of masses 2 and k 100, with
// values found by bisection on the estimate (each row checks its own
// limit): where the damping and the springs take equal parts of the bound
// (2 gamma = dt omega^2 at the step) the damping is to be made lighter;
// where the air lengthens the step by a hundredth exactly it is not named,
// and a little more air is.
TEST(SpringNetwork, AdviceAtItsLimits)
{
    Pair damped;
    damped.mass = "2";
    damped.k = "100";
    damped.damp = "7.0710678118654746";
    const check_test::Checked d = check_test::check_text(damped.text());
    const check::StepEstimate& e = d.result->physics.step;
    ASSERT_TRUE(e.known);
    ASSERT_EQ(2.0 * e.gamma, e.longest_step * e.omega * e.omega);
    const std::string advice = first_of(d, language::Diag::dt_too_long);
    EXPECT_NE(advice.find(", or the damping lighter"), std::string::npos) << advice;
    // Where the air gives the most of the damping rate (air / m against the
    // spring's damp (1/m + 1/m)), the air is what to make lighter: alone, or
    // beside a spring's damp of a smaller rate; else the damping.
    struct Damped {
        const char *damp, *air, *advice;
    };
    for (const Damped& row : {Damped{"0", "5", ", or the air lighter"}, Damped{"2", "5", ", or the air lighter"},
                              Damped{"3", "5", ", or the damping lighter"}}) {
        Pair aired;
        aired.mass = "2";
        aired.k = "0";
        aired.damp = row.damp;
        aired.air = row.air;
        const check_test::Checked a = check_test::check_text(aired.text());
        const std::string told = first_of(a, language::Diag::dt_too_long);
        EXPECT_NE(told.find(row.advice), std::string::npos) << row.damp << ", " << row.air << ": " << told;
    }

    for (const auto& [air, named] : {std::pair{"0.39801980198019399", false}, std::pair{"0.4", true}}) {
        Pair p;
        p.mass = "2";
        p.k = "100";
        p.air = air;
        const check_test::Checked c = check_test::check_text(p.text());
        const check::StepEstimate& s = c.result->physics.step;
        ASSERT_TRUE(s.known) << air;
        // The step with the air's rate, air / m, taken off the damping.
        const double rate = std::max(0.0, s.gamma - std::stod(air) / 2.0);
        const double without = 4.0 / (rate + std::hypot(rate, 2.0 * s.omega));
        if (named) {
            ASSERT_GT(without, 1.01 * s.longest_step) << air;
        } else {
            ASSERT_EQ(without, 1.01 * s.longest_step) << air;
        }
        const std::string message = first_of(c, language::Diag::dt_too_long);
        EXPECT_EQ(message.find(", air ") != std::string::npos, named) << message;
    }
}

// Where values tie, the first in the document names them: the template's
// mass and k before the same values given by the last object and spring as
// their own, and of two bodies of one step the first.
TEST(SpringNetwork, TheFirstOfEqualValuesNamesThem)
{
    const std::string t = check_test::replace_once(check_test::generate(2, 3), "dt\t\t\t{ 0.001 }", "dt\t\t\t{ 0.1 }");
    const std::string own = check_test::replace_once(
        check_test::replace_once(t, "\tname\t\t{ \"ball 1_2\" }", "\tmass { 10 }\n\tname\t\t{ \"ball 1_2\" }"),
        "\tname\t\t{ \"ball 1_2->end2\" }", "\tk { 1E4 }\n\tname\t\t{ \"ball 1_2->end2\" }");
    const check_test::Checked c = check_test::check_text(own);
    EXPECT_TRUE(check_test::reports(c, 2,
                                    "(k 10000 and damp 500 of template connection \"ball\", mass 10 of template "
                                    "object \"ball\")",
                                    "error"))
        << first_of(c, language::Diag::dt_too_long);

    const check_test::ScratchFolder folder("network_tie");
    folder.write("ball", t);
    folder.write(
        "moon", check_test::replace_once(check_test::generate(2, 3, "moon"), "dt\t\t\t{ 0.001 }", "dt\t\t\t{ 0.1 }"));
    const check_test::RunResult merged =
        check_test::run(std::string(ELLIPSOID_MERGE_PATH) + " '" + folder.at("ball") + "' '" + folder.at("moon") + "'");
    ASSERT_EQ(merged.status, 0) << merged.err;
    const check_test::Checked scene = check_test::check_text(merged.out);
    const std::vector<check::BodyFigures>& bodies = scene.result->physics.bodies;
    ASSERT_EQ(bodies.size(), 2u);
    ASSERT_TRUE(bodies[0].step.known);
    ASSERT_EQ(bodies[0].step.longest_step, bodies[1].step.longest_step);
    EXPECT_TRUE(check_test::reports(scene, 2, "of the springs of body \"ball\" (", "error"))
        << first_of(scene, language::Diag::dt_too_long);
}

// The network of a checked document, built here from the model as the
// document gives it: each mass's own or template mass, each spring's own or
// template k and damp, its rest length where it gives one and its start
// length where it does not, and the air.
Net network_of(const check::Model& model)
{
    Net net;
    net.k.clear();
    for (check::Id id = 0; id < model.masses.size(); ++id) {
        const check::Mass& mass = model.masses[id];
        const check::Cell* m = model.object_field(id, check::TemplateField::mass);
        EXPECT_TRUE(mass.known() && m != nullptr && m->known());
        net.add_mass(mass.position.x, mass.position.y, mass.position.z, m->value.v.x);
    }
    std::vector<double> given(model.connection_lines.size(), -1.0);
    for (const check::RestLength& r : model.rest_lengths) {
        given.at(r.spring) = r.length;
    }
    model.springs.for_each([&](std::uint64_t key, const check::Spring& spring) {
        const auto a = static_cast<std::uint32_t>(key >> 32), b = static_cast<std::uint32_t>(key);
        net.join(a, b);
        net.k.push_back(model.spring_field(spring.ordinal, check::SpringField::k)->value.v.x);
        net.damp.push_back(model.spring_field(spring.ordinal, check::SpringField::damp)->value.v.x);
        const double* pa = &net.positions[3 * std::size_t{a}];
        const double* pb = &net.positions[3 * std::size_t{b}];
        net.rest.push_back(given[spring.ordinal] >= 0.0 ? given[spring.ordinal]
                                                        : std::hypot(pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]));
    });
    const check::Cell& air = model.settings.value[static_cast<std::size_t>(check::Setting::air)];
    net.air = air.known() ? air.value.v.x : 0.0;
    return net;
}

// Edited generated bodies the step was once wrong for, each judged here
// against the dense computation of its own network: the step is exact
// (every row is one where the pairing of frequency and damping is), the
// certain step below it, and a dt between the figure the checker once gave
// and the true step is the one problem.
// - A stiff pair of the body's template apart from it, k 4.6 times the
//   template's and the damp in proportion, whose spring is turned against
//   the start the estimate once took: the run never saw the pair's mode,
//   and the step was 0.00578, the body's own, where the pair's is 0.00417.
// - The first connection's own rest length, a thousandth of its length,
//   with its own k 3E4 (damp and air 0): its tension was left out when it
//   was the network's first spring not at rest, and the step was 0.0223383
//   where it is 0.0209684. The same on the second connection was right.
// - The air alone (every k and damp 0, air 5000): the step is 2 m / air,
//   0.004, where it was not known.
TEST(TimeStep, EditedBodiesAgainstTheDenseComputation)
{
    const std::string generated = check_test::generate(3, 4, "b");
    const auto with_settings = [](std::string t, const std::string& air, const std::string& dt) {
        t = check_test::replace_once(t, "air\t\t\t{ 0.1 }", "air\t\t\t{ " + air + " }");
        return check_test::replace_once(t, "dt\t\t\t{ 0.001 }", "dt\t\t\t{ " + dt + " }");
    };
    const auto own_rest = [&](const std::string& other) {
        std::string t = check_test::replace_once(generated, "\tdamp\t\t{ 5E2 }", "\tdamp\t\t{ 0 }");
        const std::string length = "| object{\"b 0_0\"}.position - object{\"" + other + "\"}.position |";
        t = check_test::replace_once(
            t, "\tlength\t\t{ " + length + " }\n", "\tlength\t\t{ 0.001 * " + length + " }\n\tk { 3E4 }\n");
        return with_settings(t, "0", "0.0216");
    };
    const auto air_alone = [&] {
        std::string t = check_test::replace_once(
            generated, "\tdamp\t\t{ 5E2 }\n\tk\t\t\t{ 1E4 }", "\tdamp\t\t{ 0 }\n\tk\t\t\t{ 0 }");
        return with_settings(t, "5000", "0.01");
    };
    struct Row {
        const char* name;
        std::string text;
        double once;  // the step the checker once gave, 0 for none
    };
    const Row rows[] = {
        {"a stiff pair turned against the old start", check_test::hidden_pair_body("0.005"), 0.00578013},
        {"the first connection's own rest length", own_rest("b 0_1"), 0.0223383},
        {"the second connection's own rest length", own_rest("b 1_1"), 0.0},
        {"the air alone", air_alone(), 0.0},
    };
    for (const Row& row : rows) {
        const check_test::Checked checked = check_test::check_text(row.text);
        // The one problem: dt is longer than the step.
        ASSERT_EQ(checked.problems, 1u) << row.name << ": " << check_test::told(checked);
        EXPECT_TRUE(check_test::reports(checked, 2, "is longer than the longest stable step", "error"))
            << row.name << ": " << check_test::told(checked);
        const check::StepEstimate& e = checked.result->physics.step;
        ASSERT_TRUE(e.known) << row.name;
        const Net net = network_of(checked.result->model);
        const double exact = dense_longest_step(net);
        EXPECT_LE(e.longest_step, exact * (1 + 1e-12)) << row.name;
        EXPECT_NEAR(e.longest_step, exact, 1e-8 * exact) << row.name;
        EXPECT_LE(e.certain_step, e.longest_step) << row.name;
        EXPECT_LT(exact, 0.99 * (row.once > 0.0 ? row.once : *checked.result->physics.dt)) << row.name;
    }
    // Every k, damp and the air 0: no force acts, and any dt is stable.
    const check_test::Checked still =
        check_test::check_text(check_test::replace_once(air_alone(), "air\t\t\t{ 5000 }", "air\t\t\t{ 0 }"));
    EXPECT_TRUE(still.result->physics.step.unlimited);
    EXPECT_NE(
        still.summary.find("time step: dt 0.01, stable at any dt: no force acts on the masses\n"), std::string::npos)
        << still.summary;
    EXPECT_EQ(still.warnings, 1u) << check_test::told(still);
    EXPECT_EQ(first_of(still, language::Diag::springs_hold_nothing).empty(), false);
}

}  // namespace
