#pragma once

#include <cstdint>
#include <vector>

#include "check/verify/scene_bodies.hpp"

namespace check {

// What the surface checks measured.
struct SurfaceReport {
    std::uint64_t pieces = 0;  // connected pieces of the triangulated surface
    std::uint64_t placed = 0;  // triangles whose three corners have places
    bool measured = true;      // false when the body is too large or too small to measure
    double area = 0.0;
    double volume = 0.0;                    // enclosed volume, positive outward
    std::vector<SceneBodies::Body> bodies;  // with their counts
};

}  // namespace check
