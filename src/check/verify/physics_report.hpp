#pragma once

#include <optional>

#include "check/verify/time_step.hpp"

namespace check {

// What the physics checks measured; a value left empty is unknown.
struct PhysicsReport {
    std::optional<double> total_mass;      // every mass's own or template mass, summed
    bool total_mass_out_of_range = false;  // the sum is beyond a double's reach
    std::optional<double> radius;          // of the first object template
    std::optional<double> shortest;        // spring rest length
    std::optional<double> dt;
    StepEstimate step;  // not known when any mass, position, k or damp is unknown
};

}  // namespace check
