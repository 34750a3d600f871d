#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "check/verify/time_step.hpp"

namespace check {

// The figures of one body of a scene.
struct BodyFigures {
    std::optional<double> radius;    // of its template
    std::optional<double> shortest;  // the least rest length of its springs
    StepEstimate step;               // of its spring network
};

// What the physics checks measured; a value left empty is unknown.
struct PhysicsReport {
    std::optional<double> total_mass;      // every mass's own or template mass, summed
    bool total_mass_out_of_range = false;  // the sum is beyond a double's reach
    std::optional<double> radius;          // of the first object template
    std::optional<double> shortest;        // spring rest length
    std::optional<double> dt;
    // The least of the bodies' steps; not known when any mass, position,
    // k, damp or rest length is unknown.
    StepEstimate step;
    std::vector<BodyFigures> bodies;  // by body, as SceneBodies numbers them
    // The body whose step is the least of those known, and whether dt is
    // longer than its step: the body cannot be simulated at that dt.
    std::optional<std::uint32_t> limiting_body;
    bool unstable = false;
};

}  // namespace check
