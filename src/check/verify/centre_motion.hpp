#pragma once

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "language/diagnostics.hpp"

namespace check {

// Warns at the centre object "P center" of every ellipsoid when it has no
// velocity field and so starts at rest while the body moves: the velocity
// "P velocity" is not zero, or the angular velocity "P angular velocity"
// is not zero about a pivot "P pivot" other than the centre.
void check_centre_motion(const Model& model, Diagnostics& diagnostics);

}  // namespace check
