#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "check/model/model.hpp"
#include "check/verify/scene_bodies.hpp"
#include "check/verify/vertex_place.hpp"
#include "language/catalogue.hpp"

namespace check {

// The surface as the triangles join it over their vertices, counted as
// the faces are added in document order: how often each edge is used and
// which way, the connected pieces, and each piece's Euler characteristic.
// A closed, consistently oriented sphere-like surface has every edge in
// exactly two triangles, once each way, and V - E + F = 2 on every piece.
// The faces given are each on one body, so a piece is part of one body;
// in a scene of several bodies, a piece's problem names its body.
//
// No face is kept. An edge along a spring (between the first vertices of
// its two objects) is a few bits of that spring's while it is in two faces
// once each way; an edge in one face so far is kept with that face, and any
// other edge in full, so that a generated surface costs a byte a spring and
// its open rim.
class Topology {
public:
    explicit Topology(const Model& model) : model_(&model) {}

    // Adds a face with three distinct vertices; `index` is its triangle's
    // and `corners` where its vertices stand, as the checks placed them.
    void add(const Triangle& triangle, std::uint32_t index, const Corners& corners);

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
    // A face an edge is in: its triangle's index and line.
    struct Face {
        std::uint32_t triangle = no_id;
        Line line = 0;
    };
    // An edge in full: how often it is used each way, and its first and
    // last faces (the first is not known for an edge that was in two faces
    // once each way before more came).
    struct Edge {
        std::uint32_t forward = 0;  // from the lower vertex id to the higher
        std::uint32_t backward = 0;
        Face first, last;
    };
    // An edge along a spring in one face so far.
    struct Open {
        Id low = no_id, high = no_id;
        bool forward = false;
        Face face;
    };
    // The open edges by spring ordinal, in a small table: the faces of a
    // lattice close its edges soon after they open them, so that few are
    // open at a time.
    class OpenEdges {
    public:
        Open* find(std::uint32_t spring);
        void insert(std::uint32_t spring, const Open& edge);
        void erase(std::uint32_t spring);
        template <typename Visit>
        void for_each(Visit visit) const
        {
            for (std::size_t i = 0; i < keys_.size(); ++i) {
                if (keys_[i] != 0) {
                    visit(edges_[i]);
                }
            }
        }

    private:
        std::size_t home(std::uint32_t key) const
        {
            return static_cast<std::size_t>(key * 0x9e3779b1u) & (keys_.size() - 1);
        }
        std::vector<std::uint32_t> keys_;  // spring ordinal + 1, or 0 for an empty slot
        std::vector<Open> edges_;
        std::size_t size_ = 0;
    };
    // A piece's counts, kept at its root vertex.
    struct Piece {
        std::int64_t euler = 0;  // V - E + F
        Face first;              // its first face
        Id first_mass = no_id;   // the object that face's first vertex follows
        bool used = false;       // the vertex is on a face
    };
    enum EdgeState : std::uint8_t { unused, forward_once, backward_once, closed, in_full };

    Id root(Id vertex);
    void join(Id a, Id b);
    void grow(Id vertex);
    // Counts one use of the edge a -> b; true when the edge is new.
    bool use(Id a, Id b, Id mass_a, Id mass_b, Face face);
    // The spring an edge runs along, when its vertices are the first of
    // their objects; no_id otherwise.
    std::uint32_t spring_of(Id a, Id b, Id mass_a, Id mass_b);

    const Model* model_;
    std::vector<Id> parent_;  // by vertex: a union-find forest of the pieces
    std::vector<Piece> pieces_;
    std::vector<Id> claimed_;            // by object: the first vertex of a face that follows it
    std::vector<std::uint8_t> springs_;  // by spring ordinal: its EdgeState
    OpenEdges open_;
    std::unordered_map<std::uint64_t, Edge> full_;  // by pair of vertices
};

}  // namespace check
