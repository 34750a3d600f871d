#pragma once

#include <vector>

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "check/verify/physics_report.hpp"
#include "check/verify/scene_bodies.hpp"
#include "check/verify/spring_network.hpp"
#include "language/diagnostics.hpp"

namespace check {

// Fills in the first object template's radius and the shortest spring of
// the scene, and each body's radius and shortest spring, and warns at a
// body's template radius line when its radius is more than half the
// body's shortest spring rest length: the spheres of two joined masses
// overlap at rest. The largest own radius of a body's objects that does
// not fit is warned of likewise, with the count of the others. Gives, by
// body, whether it was warned of.
std::vector<bool> check_sphere_overlap(const Model& model, const SceneBodies& scene, const SceneNetworks& networks,
                                       PhysicsReport& report, Diagnostics& diagnostics);

}  // namespace check
