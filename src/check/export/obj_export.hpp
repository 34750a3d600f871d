#pragma once

#include <ostream>
#include <string_view>

#include "check/model/model.hpp"

namespace check {

// Writes the evaluated surface as Wavefront OBJ: an o line with the body's
// name, one v line per surface mass (in the order of the vertices that
// follow them), one f line per triangle in its own vertex order. Triangles
// with a corner that has no place are left out.
void write_obj(std::ostream& out, const Model& model);

// The first line of every mesh written.
inline constexpr std::string_view obj_heading = "# surface written by ellipsoid-check\n";

}  // namespace check
