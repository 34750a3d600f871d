#pragma once

#include "check/diagnostics.hpp"
#include "check/model/model.hpp"
#include "check/verify/surface_report.hpp"

namespace check {

// Runs every check on a settled model, in document order where the checks
// allow: references, bases, then the surface.
SurfaceReport verify_model(const Model& model, Diagnostics& diagnostics);

}  // namespace check
