#pragma once

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "check/verify/physics_report.hpp"
#include "language/diagnostics.hpp"

namespace check {

// Fills in the first object template's radius and the shortest spring, and
// warns at a template's radius line when its radius is more than half the
// shortest spring rest length: the spheres of two joined masses overlap at
// rest.
void check_sphere_overlap(const Model& model, PhysicsReport& report, Diagnostics& diagnostics);

}  // namespace check
