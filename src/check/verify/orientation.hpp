#pragma once

#include "check/diagnostics.hpp"
#include <vector>

#include "check/model/model.hpp"
#include "check/verify/scene_bodies.hpp"
#include "check/verify/surface_report.hpp"
#include "check/verify/vertex_place.hpp"

namespace check {

// Measures the placed triangles and checks their orientation: no triangle
// degenerate, each counterclockwise seen from outside, its normal pointing
// away from the centre object its first vertex names (or, where it names
// none, from the mean of the placed corners of its body's triangles).
class Orientation {
public:
    Orientation(const Model& model, const SceneBodies& scene);

    // Adds a triangle whose three corners are placed to the area and the
    // enclosed volume, and reports it when degenerate or clockwise.
    void measure(const Triangle& triangle, const Corners& corners, SurfaceReport& report, Diagnostics& diagnostics,
                 Subject subject) const;

private:
    const Model* model_;
    const SceneBodies* scene_;
    std::vector<Vec3> mean_corner_;  // by body, and last for the triangles of none
};

}  // namespace check
