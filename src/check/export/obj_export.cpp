/*
 * Writes the surface in passes: collect the placed masses body by body, number them, turn each
 * triangle's corners into those numbers, then print. The map from mass to number links the passes,
 * and the list of templates fixes the order of bodies, which the hash map does not keep. Numbering
 * and printing must walk bodies and masses in the same order, because an OBJ face names a vertex
 * by its position in the file.
 */
#include "check/export/obj_export.hpp"

#include <array>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "check/verify/vertex_place.hpp"

namespace check {

namespace {

// A body is named by its object template, which carries the body's prefix.
std::string obj_name(const Model& model, Id templ)
{
    // Masses of no template have no name to look up and end up as "body". Control characters
    // become underscores, since a line feed would cut the o line in two. The cast keeps bytes of
    // 0x80 and above from comparing as negative where char is signed.
    const std::string prefix = templ == no_id ? std::string() : model.names[Kind::template_object].name(templ);
    std::string name;
    for (const char c : prefix) {
        name += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '_' : c;
    }
    return name.empty() ? std::string("body") : name;
}

// masses and points run in parallel: entry i of one belongs to entry i of the other.
struct ObjBody {
    std::vector<Id> masses;            // its surface masses, in vertex order
    std::vector<Vec3> points;          // where they stand
    std::vector<std::uint32_t> faces;  // its triangles
};

}  // namespace

void write_obj(std::ostream& out, const Model& model)
{
    // One object per body, in the order its first vertex comes; each is
    // followed by its own vertices and faces.
    out << obj_heading;
    std::vector<Id> order;                        // of the bodies' templates
    std::unordered_map<Id, ObjBody> bodies;       // by template
    std::unordered_map<Id, std::uint64_t> index;  // mass -> 1-based v index
    const Id vertices = model.names[Kind::vertex].size();
    for (Id v = 0; v < vertices; ++v) {
        const VertexPlace place = place_vertex(model, v);
        // Vertices that share a mass give one v line, placed by the first of them.
        if (!place.placed || index.count(place.mass) != 0) {
            continue;
        }
        // The 0 only marks the mass as seen. Its number must wait until all bodies are collected,
        // since vertices of different bodies may alternate.
        index.emplace(place.mass, 0);
        const Id templ = model.masses[place.mass].templ;
        auto [body, added] = bodies.try_emplace(templ);
        if (added) {
            order.push_back(templ);
        }
        body->second.masses.push_back(place.mass);
        body->second.points.push_back(place.point);
    }
    // Numbers run on from one object to the next: after a body of 8 masses, the next one starts at
    // 9.
    std::uint64_t next = 1;
    for (const Id templ : order) {
        for (const Id mass : bodies[templ].masses) {
            index[mass] = next++;
        }
    }
    std::vector<std::array<std::uint64_t, 3>> faces(model.triangles.size());
    for (std::uint32_t t = 0; t < model.triangles.size(); ++t) {
        const Triangle& triangle = model.triangles[t];
        bool whole = true;
        Id templ = no_id;
        for (int k = 0; k < 3 && whole; ++k) {
            const VertexPlace place = place_vertex(model, triangle.vertex[k]);
            const auto found = place.placed ? index.find(place.mass) : index.end();
            whole = found != index.end();
            if (whole) {
                faces[t][static_cast<std::size_t>(k)] = found->second;
                // The first corner's mass decides which body the triangle is listed under.
                templ = k == 0 ? model.masses[place.mass].templ : templ;
            }
        }
        if (whole) {
            bodies[templ].faces.push_back(t);
        }
    }
    char line[128];
    for (const Id templ : order) {
        const ObjBody& body = bodies[templ];
        out << "o " << obj_name(model, templ) << '\n';
        for (const Vec3& p : body.points) {
            std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", p.x, p.y, p.z);
            out << line;
        }
        for (const std::uint32_t t : body.faces) {
            out << "f " << faces[t][0] << ' ' << faces[t][1] << ' ' << faces[t][2] << '\n';
        }
    }
}

}  // namespace check
