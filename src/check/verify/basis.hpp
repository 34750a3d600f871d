#pragma once

#include "check/diagnostics.hpp"
#include "check/model/model.hpp"

namespace check {

// Checks the basis of every ellipsoid, found by its constant vector
// "P y axis": its axes "P x axis" and "P y axis" nonzero and not parallel,
// and its unit vectors "P x unit", "P y unit", "P z unit" orthonormal and
// right-handed.
void check_bases(const Model& model, Diagnostics& diagnostics);

}  // namespace check
