/*
 * Checks one triangle's corners and depend lines against the springs and the triangle's own edges.
 * corners_distinct looks for corners that coincide, by vertex and then by the object they follow.
 * check_depend_lines ticks off the edges the depends name, and reports the edges left over if the
 * depends themselves raised no complaint.
 */
#include "check/verify/depend_lines.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

namespace check {

namespace {

std::string pair_text(const NameTable& table, Id a, Id b)
{
    return quoted(table.name(a)) + " and " + quoted(table.name(b));
}

bool any_two_equal(const Id (&ids)[3])
{
    return ids[0] == ids[1] || ids[1] == ids[2] || ids[2] == ids[0];
}

}  // namespace

// Gives false once something is reported. Two different vertices may still follow the same object,
// so the masses are compared as well, but only when the corners are resolved and the masses mean
// something.
bool corners_distinct(const Triangle& triangle, const Corners& corners, Diagnostics& diagnostics, Subject subject)
{
    if (any_two_equal(triangle.vertex)) {
        diagnostics.report<Diag::same_vertex_twice>(subject, triangle.line);
        return false;
    }
    if (corners.resolved) {
        const Id masses[3] = {corners.at[0].mass, corners.at[1].mass, corners.at[2].mass};
        if (any_two_equal(masses)) {
            diagnostics.report<Diag::vertices_follow_one_object>(subject, triangle.line);
            return false;
        }
    }
    return true;
}

// `lines` runs parallel to the triangle's depends and must hold an entry for each one kept.
void check_depend_lines(const Model& model, const Triangle& triangle, const Line* lines, const Corners& corners,
                        Diagnostics& diagnostics, Subject subject)
{
    const NameTable& objects = model.names[Kind::object];
    const Id mass[3] = {corners.at[0].mass, corners.at[1].mass, corners.at[2].mass};
    // Edge e joins corner e to corner (e + 1) % 3; the report at the end rebuilds the pair from
    // that numbering.
    const std::uint64_t edges[3] = {pair_key(mass[0], mass[1]), pair_key(mass[1], mass[2]), pair_key(mass[2], mass[0])};
    bool named[3] = {false, false, false};
    bool sound = true;
    // Only the first three depend lines are kept; more are reported by the reader.
    const std::uint32_t kept = std::min<std::uint32_t>(triangle.depend_count, 3);
    for (std::uint32_t d = 0; d < kept; ++d) {
        const Id a = triangle.depend[d].a, b = triangle.depend[d].b;
        const Line line = lines[d];
        if (!objects.defined(a) || !objects.defined(b)) {
            sound = false;  // reported as unresolved
            continue;
        }
        if (a == b) {
            diagnostics.report<Diag::depend_object_twice>(subject, line, quoted(objects.name(a)));
            sound = false;
            continue;
        }
        const std::uint64_t key = pair_key(a, b);
        // A missing spring does not end the check of this depend, so one line can be reported both
        // as not joined and as not an edge.
        if (model.springs.find(key) == nullptr) {
            diagnostics.report<Diag::depend_not_joined>(subject, line, pair_text(objects, a, b));
            sound = false;
        }
        // std::find gives the end pointer when no edge matches; otherwise the offset from the
        // start is the edge's index.
        const std::uint64_t* edge = std::find(edges, edges + 3, key);
        if (edge == edges + 3) {
            diagnostics.report<Diag::depend_not_an_edge>(subject, line, pair_text(objects, a, b));
            sound = false;
        } else {
            named[edge - edges] = true;
        }
    }
    // With three depends that each name an edge, an edge is left over only if another was named
    // twice: edges 0, 0 and 1 leave edge 2. After a faulty or absent depend, the leftover edge
    // would merely repeat that trouble.
    if (!sound || kept != 3) {
        return;
    }
    for (int e = 0; e < 3; ++e) {
        if (!named[e]) {
            diagnostics.report<Diag::edge_without_depend>(
                subject, triangle.line, pair_text(objects, mass[e], mass[(e + 1) % 3]));
        }
    }
}

}  // namespace check
