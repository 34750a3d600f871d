#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "check/verify/spring_network.hpp"

namespace check {

// A body as the simulation moves it, each quantity in an array of its
// own: the masses' positions, velocities and masses, the springs as pairs
// of mass indices with their k, damp and rest lengths, and the surface
// triangles as triples of mass indices. The air is a drag -air v on every
// mass.
struct MovingBody {
    std::vector<double> x, y, z, vx, vy, vz, mass;  // by mass
    std::vector<std::uint32_t> ends;                // 2 by spring
    std::vector<double> k, damp, rest;              // by spring
    std::vector<std::uint32_t> corners;             // 3 by triangle, counterclockwise seen from outside
    double air = 0.0;

    std::size_t masses() const { return mass.size(); }
    std::size_t springs() const { return rest.size(); }
    std::size_t triangles() const { return corners.size() / 3; }
    // The least rest length of its springs, or 1 for a body of none.
    double shortest_spring() const;
    // The length of spring s as the masses stand now.
    double length(std::size_t s) const;
};

// The network as it starts, at rest: every spring with its own k, damp
// and rest length (its start length where it starts at rest).
MovingBody moving_body(const BodyNetwork& network, double air);

// A body that starts exactly at rest feels no force, and no unstable mode
// of it can grow: the masses are nudged from their start, by up to a
// millionth of the shortest spring, and given a velocity of up to that
// much per `dt`, each component by its own draw of one fixed seeded
// sequence, the same on every run.
inline constexpr double nudge_fraction = 1e-6;
void nudge(MovingBody& body, double dt);

}  // namespace check
