#pragma once

#include "check/model/model.hpp"

namespace check {

// Where a vertex stands: at the position of the object its variable vector
// follows. `mass` is that object, `centre` the object the variable vector
// subtracts (no_id when it names none).
struct VertexPlace {
    bool resolved = false;  // vertex, variable vector and object all defined
    bool placed = false;    // and the object's position is known
    Id mass = no_id;
    Id centre = no_id;
    Vec3 point{};
};

VertexPlace place_vertex(const Model& model, Id vertex);

// The known position of an object, or null.
const Vec3* known_position(const Model& model, Id object);

// The places of a triangle's three corners.
struct Corners {
    VertexPlace at[3];
    bool resolved = true;  // all three
    bool placed = true;
};

Corners place_corners(const Model& model, const Triangle& triangle);

}  // namespace check
