#pragma once

// A mass-spring body stepped as the simulator steps it: symplectic Euler,
// the velocities first from the forces at the positions of the step, then
// the positions from the new velocities. The spring force is nonlinear,
// k (L - L0) along the spring, with damp times the speed at which it
// lengthens; the air is a force -air v on every mass. No collisions.
// Shared by the tests and the measurements of bench/.

#include <cmath>
#include <cstdint>
#include <vector>

namespace simulation {

struct Body {
    std::vector<double> x, v, mass;      // 3 per mass (positions, velocities), 1 per mass
    std::vector<std::uint32_t> springs;  // 2 mass indices per spring
    std::vector<double> k, damp, rest;   // 1 per spring
    double air = 0.0;

    std::size_t masses() const { return mass.size(); }

    // One step of length dt.
    void step(double dt, std::vector<double>& force)
    {
        force.assign(x.size(), 0.0);
        for (std::size_t s = 0; s < springs.size() / 2; ++s) {
            const std::size_t a = 3 * std::size_t{springs[2 * s]}, b = 3 * std::size_t{springs[2 * s + 1]};
            double d[3], length = 0.0;
            for (int c = 0; c < 3; ++c) {
                d[c] = x[b + c] - x[a + c];
                length += d[c] * d[c];
            }
            length = std::sqrt(length);
            if (length == 0.0) {
                continue;
            }
            double lengthening = 0.0;
            for (int c = 0; c < 3; ++c) {
                d[c] /= length;
                lengthening += (v[b + c] - v[a + c]) * d[c];
            }
            const double pull = k[s] * (length - rest[s]) + damp[s] * lengthening;  // on a, towards b
            for (int c = 0; c < 3; ++c) {
                force[a + c] += pull * d[c];
                force[b + c] -= pull * d[c];
            }
        }
        for (std::size_t i = 0; i < x.size(); ++i) {
            v[i] += dt * (force[i] - air * v[i]) / mass[i / 3];
            x[i] += dt * v[i];
        }
    }
};

// The largest distance any mass strays from where it started over `steps`
// steps of dt, or infinity once a position is no longer a number.
inline double largest_excursion(Body body, double dt, int steps)
{
    const std::vector<double> start = body.x;
    std::vector<double> force;
    double largest = 0.0;
    for (int n = 0; n < steps; ++n) {
        body.step(dt, force);
        for (std::size_t i = 0; i < body.masses(); ++i) {
            double squared = 0.0;
            for (std::size_t c = 0; c < 3; ++c) {
                const double d = body.x[3 * i + c] - start[3 * i + c];
                squared += d * d;
            }
            if (!std::isfinite(squared)) {
                return INFINITY;
            }
            largest = std::max(largest, std::sqrt(squared));
        }
    }
    return largest;
}

}  // namespace simulation
