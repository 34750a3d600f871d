#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/model/model.hpp"

namespace check {

// The bodies of a scene. A body is the masses of one object template,
// whose name is the body's prefix, with what stands on them: a spring
// belongs to the body of its first end, a vertex to that of the mass its
// variable vector follows, a triangle to that of its first corner. The
// masses of no template make one body of their own.
struct SceneBodies {
    static constexpr std::uint32_t none = 0xffffffffu;

    struct Body {
        Id templ = no_id;
        std::string name;  // the template's name, or empty for no template
        std::uint64_t masses = 0, springs = 0, triangles = 0, vertices = 0;
        Line first_mass_line = 0;  // of the block of its first mass
    };
    std::vector<Body> bodies;                // in the order of their first masses
    std::vector<std::uint32_t> of_mass;      // by object id; none where the name is not defined
    std::vector<std::uint32_t> of_vertex;    // by vertex id; none where it does not reach a mass
    std::vector<std::uint32_t> of_triangle;  // by index; none where its first corner reaches no mass
    std::vector<std::uint32_t> of_spring;    // by ordinal; none for a spring whose first end is undefined

    // The body a triangle's corner belongs to, or none.
    std::uint32_t of_corner(const Triangle& triangle, int corner) const
    {
        const Id vertex = triangle.vertex[corner];
        return vertex < of_vertex.size() ? of_vertex[vertex] : none;
    }
};

// With `masses_only`, the bodies, their masses and the count of their
// springs: no vertex, triangle or spring is listed.
SceneBodies scene_bodies(const Model& model, bool masses_only = false);

}  // namespace check
