#pragma once

#include <string>
#include <vector>

#include "check/front_end.hpp"
#include "language/diagnostics.hpp"

#include "check/model/model.hpp"
#include "check/verify/scene_bodies.hpp"
#include "check/verify/surface_report.hpp"
#include "check/verify/vertex_place.hpp"

namespace check {

// Measures the placed triangles and checks their orientation: no triangle
// degenerate, each counterclockwise seen from outside, its normal pointing
// away from the centre object its first vertex names (or, where it names
// none, from the mean of the placed corners of its body's triangles). A
// body already reported as turned inside out is not reported again
// triangle by triangle.
class Orientation {
public:
    Orientation(const Model& model, const SceneBodies& scene, const std::vector<std::string>& turned_prefixes);

    // Adds a triangle whose three corners are placed to the area and the
    // enclosed volume, and reports it when degenerate or clockwise.
    void measure(const Triangle& triangle, const Corners& corners, SurfaceReport& report, Diagnostics& diagnostics,
                 Subject subject) const;

    // What a triangle whose three corners are placed adds and shows, its
    // normal held against `centre`.
    struct Measure {
        double area = 0.0, volume = 0.0;
        bool degenerate = false;
        bool clockwise = false;  // of a triangle not degenerate
    };
    static Measure measure_corners(const Corners& corners, Vec3 centre);

    // True when the body of the object was reported as turned inside out.
    bool turned(Id mass) const;

private:
    const Model* model_;
    const SceneBodies* scene_;
    std::vector<Vec3> mean_corner_;  // by body, and last for the triangles of none
    std::vector<bool> turned_;       // by body prefix
};

}  // namespace check
