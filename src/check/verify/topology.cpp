#include "check/verify/topology.hpp"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "check/front_end.hpp"
#include "language/diagnostics.hpp"

namespace check {

namespace {

// The two vertices of an edge's pair key.
Id low_vertex(std::uint64_t key)
{
    return static_cast<Id>(key >> 32);
}
Id high_vertex(std::uint64_t key)
{
    return static_cast<Id>(key);
}

}  // namespace

Topology::Topology(Id vertex_count, std::size_t triangle_count)
    : parent_(vertex_count), first_triangle_(vertex_count, no_id)
{
    std::iota(parent_.begin(), parent_.end(), Id{0});
    edges_.reserve(triangle_count * 3 / 2 + 1);
    face_vertex_.reserve(triangle_count);
    added_.assign(triangle_count, false);
}

Id Topology::root(Id vertex)
{
    while (parent_[vertex] != vertex) {
        parent_[vertex] = parent_[parent_[vertex]];
        vertex = parent_[vertex];
    }
    return vertex;
}

void Topology::join(Id a, Id b)
{
    a = root(a);
    b = root(b);
    if (a != b) {
        parent_[std::max(a, b)] = std::min(a, b);
    }
}

void Topology::add(const Triangle& triangle, std::uint32_t index)
{
    for (int k = 0; k < 3; ++k) {
        const Id a = triangle.vertex[k], b = triangle.vertex[(k + 1) % 3];
        if (a == no_id || b == no_id) {
            continue;
        }
        EdgeUse& use = *edges_.try_emplace(pair_key(a, b), EdgeUse{}).first;
        (a < b ? use.forward : use.backward) += 1;
        join(a, b);
    }
    face_vertex_.push_back(triangle.vertex[0]);
    if (index < added_.size()) {
        added_[index] = true;
    }
    for (const Id vertex : triangle.vertex) {
        if (vertex != no_id && first_triangle_[vertex] == no_id) {
            first_triangle_[vertex] = index;
        }
    }
}

// Each edge takes one from its piece's V - E + F; an edge not in exactly
// two triangles, once each way, is a problem.
void Topology::edge_problems(const Model& model, std::vector<std::int64_t>& euler, std::vector<Problem>& problems)
{
    std::unordered_map<std::uint64_t, EdgeTriangles> faulty;
    edges_.for_each([&](std::uint64_t key, const EdgeUse& use) {
        euler[root(low_vertex(key))] -= 1;
        if (use.forward + use.backward != 2 || use.forward != 1) {
            faulty.emplace(key, EdgeTriangles{});
        }
    });
    if (faulty.empty()) {
        return;  // the common case, with no message to build
    }
    // The first and last triangle of each faulty edge, in document order.
    for (std::uint32_t index = 0; index < model.triangles.size(); ++index) {
        if (!added_[index]) {
            continue;
        }
        const Triangle& triangle = model.triangles[index];
        for (int k = 0; k < 3; ++k) {
            const Id a = triangle.vertex[k], b = triangle.vertex[(k + 1) % 3];
            auto found = a == no_id || b == no_id ? faulty.end() : faulty.find(pair_key(a, b));
            if (found != faulty.end()) {
                if (found->second.first == no_id) {
                    found->second.first = index;
                }
                found->second.last = index;
            }
        }
    }
    const NameTable& vertices = model.names[Kind::vertex];
    for (const auto& [key, triangles] : faulty) {
        const EdgeUse& use = *edges_.find(key);
        const std::uint32_t uses = use.forward + use.backward;
        const std::string low = quoted(vertices.name(low_vertex(key)));
        const std::string high = quoted(vertices.name(high_vertex(key)));
        const Line first_line = model.triangles[triangles.first].line;
        const Line last_line = model.triangles[triangles.last].line;
        if (uses == 1) {
            problems.push_back({first_line, triangles.first, Diag::edge_open, message<Diag::edge_open>(low, high)});
        } else if (uses > 2) {
            problems.push_back(
                {last_line, triangles.last, Diag::edge_overused, message<Diag::edge_overused>(low, high, uses)});
        } else {
            problems.push_back(
                {last_line, triangles.last, Diag::edge_same_way, message<Diag::edge_same_way>(low, high, first_line)});
        }
    }
}

// Each used vertex adds one to its piece, each face one more; a piece is
// reported at its first triangle.
void Topology::piece_problems(const Model& model, const SceneBodies& scene, std::vector<std::int64_t>& euler,
                              Findings& findings)
{
    std::vector<std::uint32_t> piece_triangle(parent_.size(), no_id);  // by root
    for (Id vertex = 0; vertex < parent_.size(); ++vertex) {
        const std::uint32_t first = first_triangle_[vertex];
        if (first == no_id) {
            continue;
        }
        const Id r = root(vertex);
        euler[r] += 1;
        std::uint32_t& piece = piece_triangle[r];
        if (piece == no_id || model.triangles[first].line < model.triangles[piece].line) {
            piece = first;
        }
    }
    for (const Id vertex : face_vertex_) {
        euler[root(vertex)] += 1;
    }
    for (Id r = 0; r < parent_.size(); ++r) {
        if (piece_triangle[r] == no_id) {
            continue;
        }
        ++findings.pieces;
        if (euler[r] != 2) {
            const std::uint32_t body = scene.of_triangle[piece_triangle[r]];
            const std::string whose = scene.bodies.size() > 1 && body != SceneBodies::none
                                          ? " of body " + quoted(scene.bodies[body].name)
                                          : std::string();
            findings.problems.push_back({model.triangles[piece_triangle[r]].line, piece_triangle[r], Diag::not_a_sphere,
                                         message<Diag::not_a_sphere>(whose, euler[r])});
        }
    }
}

Topology::Findings Topology::finish(const Model& model, const SceneBodies& scene)
{
    Findings findings;
    std::vector<std::int64_t> euler(parent_.size(), 0);  // by root: V - E + F
    edge_problems(model, euler, findings.problems);
    piece_problems(model, scene, euler, findings);
    std::sort(findings.problems.begin(), findings.problems.end(), [](const Problem& a, const Problem& b) {
        if (a.line != b.line) {
            return a.line < b.line;
        }
        return a.message != b.message ? a.message < b.message : a.triangle < b.triangle;
    });
    return findings;
}

}  // namespace check
