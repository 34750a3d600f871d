#include "check/export/obj_export.hpp"

#include <cstdio>
#include <string>
#include <unordered_map>

#include "check/verify/vertex_place.hpp"

namespace check {

namespace {

// The object template carries the body's prefix as its name.
std::string obj_name(const Model& model)
{
    std::string name;
    for (const char c : model.first_template_name) {
        name += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '_' : c;
    }
    return name.empty() ? std::string("body") : name;
}

}  // namespace

void write_obj(std::ostream& out, const Model& model)
{
    out << "# surface written by ellipsoid-check\n";
    out << "o " << obj_name(model) << '\n';
    std::unordered_map<Id, std::uint64_t> index;  // mass -> 1-based v index
    char line[128];
    const Id vertices = model.names[Kind::vertex].size();
    for (Id v = 0; v < vertices; ++v) {
        const VertexPlace place = place_vertex(model, v);
        if (!place.placed || index.count(place.mass) != 0) {
            continue;
        }
        index.emplace(place.mass, index.size() + 1);
        std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", place.point.x, place.point.y, place.point.z);
        out << line;
    }
    for (const Triangle& triangle : model.triangles) {
        std::uint64_t face[3];
        bool whole = true;
        for (int k = 0; k < 3 && whole; ++k) {
            const VertexPlace place = place_vertex(model, triangle.vertex[k]);
            const auto found = place.placed ? index.find(place.mass) : index.end();
            whole = found != index.end();
            if (whole) {
                face[k] = found->second;
            }
        }
        if (whole) {
            out << "f " << face[0] << ' ' << face[1] << ' ' << face[2] << '\n';
        }
    }
}

}  // namespace check
