/*
 * Follows a vertex through its variable vector to the object it stands on, and gathers three such
 * places for a triangle. Nothing is reported here: a broken link just leaves the flags false.
 */
#include "check/verify/vertex_place.hpp"

namespace check {

// The id indexes the masses unchecked, so callers rule out no_id first. The pointer leads into the
// model's own table.
const Vec3* known_position(const Model& model, Id object)
{
    const Mass& mass = model.masses[object];
    return mass.known() ? &mass.position : nullptr;
}

VertexPlace place_vertex(const Model& model, Id vertex)
{
    VertexPlace place;
    if (vertex == no_id || !model.names[Kind::vertex].defined(vertex)) {
        return place;
    }
    const Id vector = model.vertices[vertex].variable_vector;
    if (vector == no_id || !model.names[Kind::variable_vector].defined(vector)) {
        return place;
    }
    const NameTable& objects = model.names[Kind::object];
    const VariableVector& followed = model.variable_vectors[vector];
    if (followed.follows == no_id || !objects.defined(followed.follows)) {
        return place;
    }
    place.resolved = true;
    place.mass = followed.follows;
    // A missing or undefined centre does not make the vertex unresolved; it only leaves no_id.
    place.centre = followed.centre != no_id && objects.defined(followed.centre) ? followed.centre : no_id;
    if (const Vec3* point = known_position(model, followed.follows)) {
        place.placed = true;
        place.point = *point;
    }
    return place;
}

Corners place_corners(const Model& model, const Triangle& triangle)
{
    Corners corners;
    for (int k = 0; k < 3; ++k) {
        corners.at[k] = place_vertex(model, triangle.vertex[k]);
        corners.resolved = corners.resolved && corners.at[k].resolved;
        corners.placed = corners.placed && corners.at[k].placed;
    }
    return corners;
}

}  // namespace check
