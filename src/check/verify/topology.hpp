#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/model/model.hpp"
#include "check/verify/scene_bodies.hpp"
#include "language/catalogue.hpp"

namespace check {

// The surface as the triangles join it over their vertices: how often each
// edge is used and which way, the connected pieces, and each piece's
// Euler characteristic. A closed, consistently oriented sphere-like
// surface has every edge in exactly two triangles, once each way, and
// V - E + F = 2 on every piece. The faces given are each on one body, so a
// piece is part of one body; in a scene of several bodies, a piece's
// problem names its body.
class Topology {
public:
    Topology(Id vertex_count, std::size_t triangle_count);

    // Adds a face with three distinct vertices; `index` is its triangle's.
    void add(const Triangle& triangle, std::uint32_t index);

    struct Problem {
        Line line;
        std::uint32_t triangle;  // the triangle it is reported at
        Diag id;
        std::string message;
    };
    struct Findings {
        std::uint64_t pieces = 0;
        std::vector<Problem> problems;  // by line, then by message
    };
    // The edges' and pieces' problems, once every face is added.
    Findings finish(const Model& model, const SceneBodies& scene);

private:
    // How often an edge is used each way. The triangles of an edge with a
    // problem are found again when it is reported, so that the common edge
    // costs two counts.
    struct EdgeUse {
        std::uint32_t forward = 0;  // from the lower vertex id to the higher
        std::uint32_t backward = 0;
    };
    struct EdgeTriangles {
        std::uint32_t first = no_id, last = no_id;
    };

    Id root(Id vertex);
    void join(Id a, Id b);
    void edge_problems(const Model& model, std::vector<std::int64_t>& euler, std::vector<Problem>& problems);
    void piece_problems(const Model& model, const SceneBodies& scene, std::vector<std::int64_t>& euler,
                        Findings& findings);

    PairMap<EdgeUse> edges_;
    std::vector<Id> parent_;                     // the pieces, as a union-find forest over vertices
    std::vector<std::uint32_t> first_triangle_;  // by vertex: the first triangle using it, or no_id
    std::vector<Id> face_vertex_;                // one vertex of each face
    std::vector<bool> added_;                    // by triangle: its face is in the surface
};

}  // namespace check
