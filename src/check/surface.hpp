#pragma once

#include <cstdint>

#include "check/diagnostics.hpp"
#include "check/document.hpp"

namespace check {

// Where a vertex stands: at the position of the object its variable vector
// follows. `mass` is that object, `centre` the object the variable vector
// subtracts (no_ref when it names none).
struct VertexPlace {
    bool resolved = false;  // vertex, variable vector and object all defined
    bool placed = false;    // and the object's position is known
    std::uint32_t mass = no_ref;
    std::uint32_t centre = no_ref;
    Vec3 point{};
};

VertexPlace place_vertex(const Document& document, std::uint32_t vertex);

struct SurfaceReport {
    std::uint64_t pieces = 0;  // connected pieces of the triangulated surface
    std::uint64_t placed = 0;  // triangles whose three corners have places
    double area = 0.0;
    double volume = 0.0;  // enclosed volume, positive outward
};

// Checks the triangles against the springs (each depend a spring, the three
// depends the triangle's own edges) and the surface as a whole: every edge
// in exactly two triangles, once each way; each piece a sphere
// (V - E + F = 2); no degenerate triangle; each triangle counterclockwise
// seen from outside, its normal pointing away from the centre object.
SurfaceReport check_surface(const Document& document, Diagnostics& diagnostics);

}  // namespace check
