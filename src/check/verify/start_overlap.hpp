#pragma once

#include <vector>

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "check/verify/scene_bodies.hpp"
#include "language/diagnostics.hpp"

namespace check {

// Warns of the spheres of two masses that overlap where the masses start:
// once for each body whose own masses overlap where no spring joins them
// (joined masses are the radius's warning, against the rest lengths; a
// body whose radius is warned of already, by body, is not warned of again
// for that one cause), and once for each pair of bodies that overlap,
// naming both. Each warning names the first such pair of masses found, at
// the line of its first mass. The masses are found in a grid of cells
// hashed by place, so the cost grows with the number of masses, not with
// its square.
void check_start_overlap(const Model& model, const SceneBodies& scene, const std::vector<bool>& radius_warned,
                         Diagnostics& diagnostics);

}  // namespace check
