#pragma once

#include <string>
#include <vector>

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "language/diagnostics.hpp"

namespace check {

// Checks the basis of every ellipsoid, found by its constant vector
// "P y axis": its unit vectors "P x unit", "P y unit", "P z unit"
// orthonormal and right-handed, and its semi-axes "P width", "P height"
// and "P depth" not turning it inside out (the axes themselves are checked
// as they settle). Gives the prefixes of the bodies found inside out.
std::vector<std::string> check_bases(const Model& model, Diagnostics& diagnostics);

}  // namespace check
