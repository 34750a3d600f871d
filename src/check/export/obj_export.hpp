#pragma once

#include <ostream>

#include "check/model/model.hpp"

namespace check {

// Writes the evaluated surface as Wavefront OBJ: an o line with the body's
// name, one v line per surface mass (in the order of the vertices that
// follow them), one f line per triangle in its own vertex order. Triangles
// with a corner that has no place are left out.
void write_obj(std::ostream& out, const Model& model);

}  // namespace check
