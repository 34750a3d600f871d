/*
 * Sorts a model's masses, vertices, triangles and springs into bodies and counts them. The masses
 * go first, because bodies are opened only there; vertices and springs then find their body
 * through a mass, and triangles through a vertex, so the vertex pass must come before the triangle
 * pass.
 */
#include "check/verify/scene_bodies.hpp"

#include <unordered_map>

#include "check/verify/vertex_place.hpp"

namespace check {

SceneBodies scene_bodies(const Model& model, bool masses_only)
{
    SceneBodies scene;
    const NameTable& objects = model.names[Kind::object];
    const NameTable& templates = model.names[Kind::template_object];
    std::unordered_map<Id, std::uint32_t> body_of_template;
    scene.of_mass.assign(objects.size(), SceneBodies::none);
    for (Id mass = 0; mass < objects.size(); ++mass) {
        if (!objects.defined(mass)) {
            continue;
        }
        const Id templ = model.masses[mass].templ;
        // The next number is used only when the template is new, and `no_id` is a key like any
        // other: templates 7, 4, 7 give bodies 0, 1, 0.
        const auto [found, added] =
            body_of_template.try_emplace(templ, static_cast<std::uint32_t>(scene.bodies.size()));
        if (added) {
            scene.bodies.push_back({templ, templ == no_id ? std::string() : templates.name(templ)});
            scene.bodies.back().first_mass_line = model.masses[mass].line;
        }
        scene.of_mass[mass] = found->second;
        ++scene.bodies[found->second].masses;
    }

    const NameTable& vertices = model.names[Kind::vertex];
    scene.of_vertex.assign(masses_only ? 0 : vertices.size(), SceneBodies::none);
    for (Id vertex = 0; vertex < scene.of_vertex.size(); ++vertex) {
        const VertexPlace place = place_vertex(model, vertex);
        if (place.resolved) {
            scene.of_vertex[vertex] = scene.of_mass[place.mass];
            ++scene.bodies[scene.of_mass[place.mass]].vertices;
        }
    }

    scene.of_triangle.assign(model.corners.size(), SceneBodies::none);
    for (std::size_t t = 0; t < model.corners.size(); ++t) {
        const Id first = model.corners[t][0];
        // With `masses_only` the vertex list is empty, so this bound leaves each triangle at none.
        const std::uint32_t body = first < scene.of_vertex.size() ? scene.of_vertex[first] : SceneBodies::none;
        scene.of_triangle[t] = body;
        if (body != SceneBodies::none) {
            ++scene.bodies[body].triangles;
        }
    }

    scene.of_spring.assign(masses_only ? 0 : model.springs.size(), SceneBodies::none);
    model.springs.for_each([&](std::uint64_t key, const Spring& spring) {
        // The key packs two object ids, and `forward` tells which is the first end: for 3 in the
        // upper half and 8 in the lower, 3 when set, else 8.
        const auto first_end = static_cast<Id>(spring.forward ? key >> 32 : key & 0xffffffffu);
        const std::uint32_t body = first_end < scene.of_mass.size() ? scene.of_mass[first_end] : SceneBodies::none;
        // With `masses_only` the spring list is empty, so the ordinal is not tested and the spring
        // is still counted.
        if ((masses_only || spring.ordinal < scene.of_spring.size()) && body != SceneBodies::none) {
            if (!masses_only) {
                scene.of_spring[spring.ordinal] = body;
            }
            ++scene.bodies[body].springs;
        }
    });
    return scene;
}

}  // namespace check
