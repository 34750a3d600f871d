#pragma once

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "check/verify/physics_report.hpp"
#include "check/verify/spring_network.hpp"
#include "check/verify/surface.hpp"
#include "check/verify/surface_report.hpp"
#include "language/diagnostics.hpp"

namespace check {

// Runs every check that needs the whole, settled model: the references
// that found no definition, the ellipsoids' bases, and the surface (the
// triangles' corners and depend lines one triangle at a time, in document
// order, then the edges and pieces of the whole, by line).
// `surface` holds what the surface checks found of the triangles as they
// arrived; without, every triangle's record is checked now.
SurfaceReport verify_model(const Model& model, Diagnostics& diagnostics, SurfaceChecks* surface = nullptr);

// Runs the checks of the body's physics, whose findings are warnings: the
// time step, the spheres' overlap, the centre's motion and the camera's
// view.
PhysicsReport verify_physics(const Model& model, Diagnostics& diagnostics);

}  // namespace check
