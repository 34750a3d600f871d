/*
 * Writes the document's surface as OBJ text in two passes. The first gives each placed mass one v
 * line and a number; the second turns triangles into f lines through those numbers, so it must
 * come after.
 */
#include "check/obj_export.hpp"

#include <cstdio>
#include <unordered_map>
#include <vector>

#include "check/surface.hpp"

namespace check {

namespace {

std::string obj_name(const Document& doc)
{
    // The object template carries the body's prefix as its name.
    std::string name;
    // A line break in the name would end the o line early. The cast keeps bytes from 0x80 up,
    // negative where char is signed, from passing for control characters.
    for (char c : doc.first_template_name) {
        name += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '_' : c;
    }
    return name.empty() ? std::string("body") : name;
}

}  // namespace

void write_obj(std::ostream& out, const Document& doc)
{
    out << "# surface written by ellipsoid-check\n";
    out << "o " << obj_name(doc) << '\n';
    std::unordered_map<std::uint32_t, std::uint64_t> index;  // mass -> 1-based v index
    char line[128];
    const NameTable& vertices = doc.table(Kind::vertex);
    for (std::uint32_t v = 0; v < vertices.size(); ++v) {
        VertexPlace p = place_vertex(doc, v);
        if (!p.placed || index.count(p.mass) != 0) {
            continue;
        }
        // The size is read before the insertion, so the first mass gets 1, as OBJ counts from one.
        index.emplace(p.mass, index.size() + 1);
        std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", p.point.x, p.point.y, p.point.z);
        out << line;
    }
    for (const Triangle& tri : doc.triangles) {
        std::uint64_t f[3];
        bool ok = true;
        for (int k = 0; k < 3 && ok; ++k) {
            VertexPlace p = place_vertex(doc, tri.vertex[k]);
            auto it = p.placed ? index.find(p.mass) : index.end();
            ok = it != index.end();
            if (ok) {
                f[k] = it->second;
            }
        }
        // A triangle with a corner that has no v line is left out whole.
        if (ok) {
            out << "f " << f[0] << ' ' << f[1] << ' ' << f[2] << '\n';
        }
    }
}

}  // namespace check
