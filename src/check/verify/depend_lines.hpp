#pragma once

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "check/verify/vertex_place.hpp"
#include "language/diagnostics.hpp"

namespace check {

// Checks that a triangle has three distinct corners: three vertices, each
// following its own object. Reports the fault and gives false when it has
// not; such a triangle is no face of the surface.
bool corners_distinct(const Triangle& triangle, const Corners& corners, Diagnostics& diagnostics, Subject subject);

// Checks a triangle's depend lines, which stand on `lines`, against the
// springs and its edges: each names two objects a connection joins, an
// edge of this triangle, and the three together name its three edges.
// Needs resolved, distinct corners.
void check_depend_lines(const Model& model, const Triangle& triangle, const Line* lines, const Corners& corners,
                        Diagnostics& diagnostics, Subject subject);

}  // namespace check
