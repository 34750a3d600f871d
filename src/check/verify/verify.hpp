#pragma once

#include "check/diagnostics.hpp"
#include "check/model/model.hpp"
#include "check/verify/surface_report.hpp"

namespace check {

// Runs every check that needs the whole, settled model: the references
// that found no definition, the ellipsoids' bases, and the surface (the
// triangles' corners and depend lines one triangle at a time, in document
// order, then the edges and pieces of the whole, by line).
SurfaceReport verify_model(const Model& model, Diagnostics& diagnostics);

}  // namespace check
