/*
 * Lays a spring network out as one array per quantity, at rest, then disturbs it by small
 * repeatable draws. moving_body fills positions and spring ends first, because rest lengths the
 * network leaves out are measured from them. nudge works on the finished body and scales its draws
 * by the shortest rest length.
 */
#include "check/simulate/moving_body.hpp"

#include <algorithm>
#include <cmath>

namespace check {

namespace {

double spring_value(const std::vector<double>& values, std::size_t s)
{
    // A list of one value serves every spring; otherwise at() throws when s is past the end.
    return values.size() == 1 ? values.front() : values.at(s);
}

// The fixed sequence of nudges: a 64-bit linear congruential generator,
// each draw a double uniform in [-0.5, 0.5).
class NudgeSequence {
public:
    double next()
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits fit a double exactly, so the quotient stays below 1.
        return static_cast<double>(state_ >> 11) / static_cast<double>(1ULL << 53) - 0.5;
    }

private:
    std::uint64_t state_ = 12345;
};

}  // namespace

double MovingBody::shortest_spring() const
{
    return rest.empty() ? 1.0 : *std::min_element(rest.begin(), rest.end());
}

double MovingBody::length(std::size_t s) const
{
    const std::size_t a = ends[2 * s], b = ends[2 * s + 1];
    return std::hypot(x[b] - x[a], y[b] - y[a], z[b] - z[a]);
}

MovingBody moving_body(const BodyNetwork& network, double air)
{
    MovingBody body;
    const std::size_t masses = network.masses.size(), springs = network.springs.size() / 2;
    body.mass = network.masses;
    body.x.resize(masses);
    body.y.resize(masses);
    body.z.resize(masses);
    for (std::size_t i = 0; i < masses; ++i) {
        body.x[i] = network.positions[3 * i];
        body.y[i] = network.positions[3 * i + 1];
        body.z[i] = network.positions[3 * i + 2];
    }
    body.vx.assign(masses, 0.0);
    body.vy.assign(masses, 0.0);
    body.vz.assign(masses, 0.0);
    body.ends = network.springs;
    body.k.resize(springs);
    body.damp.resize(springs);
    body.rest.resize(springs);
    for (std::size_t s = 0; s < springs; ++s) {
        body.k[s] = spring_value(network.stiffness, s);
        body.damp[s] = spring_value(network.damping, s);
        body.rest[s] = network.rest.empty() ? body.length(s) : network.rest[s];
    }
    body.air = air;
    return body;
}

void nudge(MovingBody& body, double dt)
{
    // With a shortest rest length of 2, reach is 2e-6 and a coordinate moves by at most 1e-6.
    const double reach = nudge_fraction * body.shortest_spring();
    NudgeSequence sequence;
    for (std::size_t i = 0; i < body.masses(); ++i) {
        // Reordering these six draws would change the motion; adding, not assigning, keeps
        // velocities set before the call.
        body.x[i] += reach * sequence.next();
        body.y[i] += reach * sequence.next();
        body.z[i] += reach * sequence.next();
        body.vx[i] += reach / dt * sequence.next();
        body.vy[i] += reach / dt * sequence.next();
        body.vz[i] += reach / dt * sequence.next();
    }
}

}  // namespace check
