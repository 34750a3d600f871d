/*
 * Checks that the triangles form closed, sphere-like surfaces whose faces all point outward, and
 * adds up their area and volume. check_surface first averages the placed corners, then takes each
 * triangle in turn, testing its references and geometry while recording its edges and joining its
 * vertices into pieces. Only when all triangles are in can it judge edges and pieces. Topology
 * rests on vertex ids alone, while geometry needs known positions, which place_vertex looks up.
 * Problems of a single triangle are reported at once; those of edges and pieces are collected and
 * sorted first.
 */
#include "check/surface.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace check {

// Follows the chain from vertex to variable vector to the object it follows to that object's
// position, stopping at the first broken link. A placed vertex is therefore also a resolved one.
VertexPlace place_vertex(const Document& doc, std::uint32_t vertex)
{
    VertexPlace p;
    if (vertex == no_ref || !doc.table(Kind::vertex).defined(vertex)) {
        return p;
    }
    std::uint32_t vv = doc.vertices[vertex].variable_vector;
    if (vv == no_ref || !doc.table(Kind::variable_vector).defined(vv)) {
        return p;
    }
    const VariableVector& v = doc.variable_vectors[vv];
    if (v.follows == no_ref || !doc.table(Kind::object).defined(v.follows)) {
        return p;
    }
    p.resolved = true;
    p.mass = v.follows;
    // The centre is optional: a missing or undefined one becomes no_ref and does not make the
    // vertex unresolved.
    p.centre = v.centre != no_ref && doc.table(Kind::object).defined(v.centre) ? v.centre : no_ref;
    const Cell& c = doc.positions[v.follows];
    // Without a known position the vertex stays resolved but not placed, so checks on names still
    // run and only the geometry is left out.
    if (c.done && c.value.state == State::known) {
        p.placed = true;
        p.point = c.value.v;
    }
    return p;
}

namespace {

// How the triangles run along one edge. On a closed surface with matching orientation, two
// triangles share each edge and run it in opposite directions, so both counts are 1.
struct EdgeUse {
    std::uint32_t forward = 0;  // from the lower vertex id to the higher
    std::uint32_t backward = 0;
    std::uint32_t first_line = 0;
    std::uint32_t last_line = 0;
};

// The two vertices of an edge's pair key.
std::uint32_t low_vertex(std::uint64_t key)
{
    // The key holds the lower id in its upper 32 bits and the higher id in its lower 32.
    return static_cast<std::uint32_t>(key >> 32);
}
std::uint32_t high_vertex(std::uint64_t key)
{
    return static_cast<std::uint32_t>(key);
}

// Disjoint sets of vertex ids, used to tell separate surfaces apart. A root is its own parent, and
// roots can change until the last join, so per-piece data may be gathered only after that.
class Pieces {
public:
    explicit Pieces(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0u); }
    std::uint32_t find(std::uint32_t x)
    {
        while (parent_[x] != x) {
            // Halves the path while walking it. With 3 -> 2 -> 1 -> 0, find(3) hangs 3 under 1,
            // moves to 1 and then reaches 0, leaving a shorter chain for the next call.
            parent_[x] = parent_[parent_[x]];
            x = parent_[x];
        }
        return x;
    }
    void join(std::uint32_t a, std::uint32_t b)
    {
        a = find(a);
        b = find(b);
        if (a != b) {
            // The smaller root wins, so the root of a piece is its lowest vertex id whatever the
            // order of joins.
            parent_[std::max(a, b)] = std::min(a, b);
        }
    }

private:
    std::vector<std::uint32_t> parent_;
};

struct Problem {
    std::uint32_t line;
    std::string message;
};

std::string pair_text(const NameTable& t, std::uint32_t a, std::uint32_t b)
{
    return quoted(t.name(a)) + " and " + quoted(t.name(b));
}

}  // namespace

SurfaceReport check_surface(const Document& doc, Diagnostics& diag)
{
    SurfaceReport report;
    const NameTable& objects = doc.table(Kind::object);
    const NameTable& vertices = doc.table(Kind::vertex);

    // Fallback centre for variable vectors that name none: the mean of the
    // placed corners.
    Vec3 mean{};
    // A corner counts once for each triangle that uses it, so the mean is weighted toward vertices
    // shared by many triangles.
    std::uint64_t mean_count = 0;
    for (const Triangle& tri : doc.triangles) {
        for (std::uint32_t v : tri.vertex) {
            VertexPlace p = place_vertex(doc, v);
            if (p.placed) {
                mean = mean + p.point;
                ++mean_count;
            }
        }
    }
    if (mean_count != 0) {
        mean = (1.0 / static_cast<double>(mean_count)) * mean;
    }

    PairMap<EdgeUse> edges;
    // On a closed surface each triangle has three edges and each edge two triangles, so E = 3F /
    // 2: a tetrahedron has 4 faces and 6 edges.
    edges.reserve(doc.triangles.size() * 3 / 2 + 1);
    Pieces pieces(vertices.size());
    // Zero stands for a vertex that no triangle has used yet.
    std::vector<std::uint32_t> first_triangle_line(vertices.size(), 0);
    std::vector<std::uint8_t> used(vertices.size(), 0);
    std::vector<std::uint32_t> face_vertex;  // one vertex of each face in the topology
    face_vertex.reserve(doc.triangles.size());

    for (const Triangle& tri : doc.triangles) {
        VertexPlace p[3];
        bool resolved = true, placed = true;
        for (int k = 0; k < 3; ++k) {
            p[k] = place_vertex(doc, tri.vertex[k]);
            resolved = resolved && p[k].resolved;
            placed = placed && p[k].placed;
        }
        const std::uint32_t* v = tri.vertex;
        // Skipped entirely, because a repeated vertex would put an edge from a vertex to itself
        // into the topology.
        if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) {
            diag.error(tri.line, "the triangle is mounted on the same vertex twice");
            continue;
        }
        if (resolved) {
            const std::uint32_t m[3] = {p[0].mass, p[1].mass, p[2].mass};
            // Distinct vertices can still follow one mass, which would collapse the triangle to a
            // line.
            if (m[0] == m[1] || m[1] == m[2] || m[2] == m[0]) {
                diag.error(tri.line, "two vertices of the triangle follow the same object");
                continue;
            }
            // The depend lines: each a spring, together the three edges.
            const std::uint64_t edge_keys[3] = {pair_key(m[0], m[1]), pair_key(m[1], m[2]), pair_key(m[2], m[0])};
            bool named[3] = {false, false, false};
            bool depends_ok = true;
            for (std::uint32_t d = 0; d < tri.depend_count; ++d) {
                const std::uint32_t a = tri.depend[d][0], b = tri.depend[d][1];
                if (!objects.defined(a) || !objects.defined(b)) {
                    depends_ok = false;  // reported as unresolved
                    continue;
                }
                const std::uint64_t key = pair_key(a, b);
                if (a == b) {
                    diag.error(tri.depend_line[d], "the depend names object " + quoted(objects.name(a)) + " twice");
                    depends_ok = false;
                    continue;
                }
                // This test and the next are independent, so one depend line can be reported both
                // for lacking a connection and for not being an edge.
                if (doc.spring_pairs.find(key) == nullptr) {
                    diag.error(tri.depend_line[d],
                               "the depend names objects " + pair_text(objects, a, b) + ", which no connection joins");
                    depends_ok = false;
                }
                const auto* hit = std::find(edge_keys, edge_keys + 3, key);
                if (hit == edge_keys + 3) {
                    diag.error(tri.depend_line[d], "the depend names objects " + pair_text(objects, a, b) +
                                                       ", which are not an edge of this triangle");
                    depends_ok = false;
                } else {
                    named[hit - edge_keys] = true;
                }
            }
            // Only three valid depends get this far, so an unnamed edge means another was named
            // twice: AB, AB, BC leaves CA. With fewer or faulty depends the message would only
            // repeat or follow from another problem.
            if (depends_ok && tri.depend_count == 3) {
                for (int e = 0; e < 3; ++e) {
                    if (!named[e]) {
                        diag.error(tri.line,
                                   "no depend line names the edge between " + pair_text(objects, m[e], m[(e + 1) % 3]));
                    }
                }
            }
        }

        // Topology, over the vertices.
        for (int k = 0; k < 3; ++k) {
            // The modulo closes the loop: k = 2 gives the edge from the third vertex back to the
            // first.
            const std::uint32_t a = v[k], b = v[(k + 1) % 3];
            if (a == no_ref || b == no_ref) {
                continue;
            }
            EdgeUse& e = *edges.try_emplace(pair_key(a, b), EdgeUse{}).first;
            // Both counts are zero only when the entry has just been made, so first_line keeps the
            // earliest triangle while last_line moves on.
            if (e.forward + e.backward == 0) {
                e.first_line = tri.line;
            }
            e.last_line = tri.line;
            (a < b ? e.forward : e.backward) += 1;
            pieces.join(a, b);
        }
        face_vertex.push_back(v[0]);
        for (std::uint32_t k : tri.vertex) {
            if (k != no_ref) {
                used[k] = 1;
                if (first_triangle_line[k] == 0) {
                    first_triangle_line[k] = tri.line;
                }
            }
        }

        // From here on positions are needed. The triangle has already been counted in the
        // topology, so an unknown position does not open a hole in the surface.
        if (!placed) {
            continue;
        }
        ++report.placed;
        const Vec3 a = p[0].point, b = p[1].point, c = p[2].point;
        // The normal follows the order of the corners, and its length is twice the triangle's
        // area.
        const Vec3 n = cross(b - a, c - a);
        const double twice_area = std::sqrt(dot(n, n));
        const double longest = std::max({dot(b - a, b - a), dot(c - b, c - b), dot(a - c, a - c)});
        report.area += 0.5 * twice_area;
        // Signed volume of the tetrahedron from the origin to this triangle: corners (1,0,0),
        // (0,1,0), (0,0,1) give 1/6. Over a closed surface the parts outside cancel, so the sum
        // does not depend on where the origin lies; faces turned inward make it negative.
        report.volume += dot(a, cross(b, c)) / 6.0;
        // longest is a squared length, so both sides scale alike and the test does not depend on
        // the size of the scene. The negated comparison also catches NaN.
        if (!(twice_area > 1e-12 * longest) || longest == 0.0) {
            diag.error(tri.line, "the triangle is degenerate: its corners are on one line");
            continue;
        }
        // The first corner's centre serves for the whole triangle; the mean stands in when it
        // names none or its position is unknown.
        Vec3 centre = mean;
        if (p[0].centre != no_ref) {
            const Cell& cc = doc.positions[p[0].centre];
            if (cc.done && cc.value.state == State::known) {
                centre = cc.value.v;
            }
        }
        const Vec3 middle = (1.0 / 3.0) * (a + b + c);
        // Positive when the normal points away from the centre. With the corners (1,0,0), (0,1,0),
        // (0,0,1) and the centre at the origin, n is (1,1,1) and the product 1; swapping two
        // corners gives -1.
        if (!(dot(n, middle - centre) > 0.0)) {
            diag.error(tri.line, "the triangle runs clockwise seen from outside: "
                                 "its normal points toward the centre");
        }
    }

    // Edges, and each piece's Euler characteristic. Collected and sorted so
    // that the messages come in document order.
    std::vector<Problem> problems;
    // By piece root: V - E + F, and the first line of a triangle in it.
    std::vector<std::int64_t> euler(vertices.size(), 0);
    std::vector<std::uint32_t> piece_line(vertices.size(), 0);
    std::vector<std::uint8_t> is_piece(vertices.size(), 0);
    // Counts V for each piece, now that all joins are done and the roots are final. Vertices that
    // no triangle uses are left out, so they form no piece.
    for (std::uint32_t k = 0; k < vertices.size(); ++k) {
        if (used[k] != 0u) {
            std::uint32_t r = pieces.find(k);
            euler[r] += 1;
            if (is_piece[r] == 0u) {
                is_piece[r] = 1;
                piece_line[r] = first_triangle_line[k];
            } else {
                piece_line[r] = std::min(piece_line[r], first_triangle_line[k]);
            }
        }
    }
    edges.for_each([&](std::uint64_t key, const EdgeUse& e) {
        // Both ends of an edge were joined, so either one leads to the same root.
        euler[pieces.find(low_vertex(key))] -= 1;
        const std::uint32_t uses = e.forward + e.backward;
        if (uses == 2 && e.forward == 1) {
            return;  // the common case, with no message to build
        }
        const std::string between =
            "the edge between vertices " + pair_text(vertices, low_vertex(key), high_vertex(key));
        if (uses == 1) {
            problems.push_back({e.first_line, between + " belongs to this triangle only: "
                                                        "the surface is not closed"});
        } else if (uses > 2) {
            problems.push_back({e.last_line, between + " belongs to " + std::to_string(uses) + " triangles, not two"});
        } else {
            // Two uses in the same direction: reported at the later triangle, with the line of the
            // earlier one in the text.
            problems.push_back({e.last_line, between + " runs the same way here and in the triangle at line " +
                                                 std::to_string(e.first_line) + ": the two are not oriented alike"});
        }
    });
    for (std::uint32_t k : face_vertex) {
        euler[pieces.find(k)] += 1;
    }
    for (std::uint32_t root = 0; root < vertices.size(); ++root) {
        if (is_piece[root] == 0u) {
            continue;
        }
        ++report.pieces;
        // A tetrahedron gives 4 - 6 + 4 = 2, a lone triangle 3 - 3 + 1 = 1, and a torus 0. Two
        // closed surfaces touching at one vertex count as one piece and give 3.
        if (euler[root] != 2) {
            problems.push_back({piece_line[root],
                                "the surface this triangle belongs to has V - E + F = " + std::to_string(euler[root]) +
                                    ", not 2: it is not a closed sphere-like surface"});
        }
    }
    // Comparing messages on equal lines keeps the output the same whatever order the edge map is
    // walked in.
    std::sort(problems.begin(), problems.end(), [](const Problem& a, const Problem& b) {
        return a.line != b.line ? a.line < b.line : a.message < b.message;
    });
    for (const Problem& p : problems) {
        diag.error(p.line, p.message);
    }
    return report;
}

}  // namespace check
