#pragma once

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "language/diagnostics.hpp"

namespace check {

// Warns at the centre object "P center" of every ellipsoid when it has no
// velocity field and so starts at rest while the body moves there: the
// body moves as a rigid body, at v + w x (c - p) at the centre c, with v
// the velocity "P velocity", w the angular velocity "P angular velocity"
// and p the pivot "P pivot", as the generator gives every other mass.
void check_centre_motion(const Model& model, Diagnostics& diagnostics);

}  // namespace check
