/*
 * Tracks, as triangles are added, how often each edge is used in each direction, and keeps a
 * running V - E + F for each connected piece; the last step turns both into sorted problems. An
 * edge whose two ends map to an existing spring needs only a state byte, plus an entry in a small
 * hash table while a single face has used it. Other edges, and those found in the wrong number or
 * direction of faces, go to a map with full counts. Pieces are a union-find over vertex ids, whose
 * totals are held at the roots.
 */
#include "check/verify/topology.hpp"

#include <algorithm>
#include <numeric>

#include "check/front_end.hpp"
#include "language/diagnostics.hpp"

namespace check {

// Keys are stored as spring + 1 so that 0 can mark an empty slot. The size check also covers a
// table that has no slots yet. The pointer returned holds only until the next insert or erase,
// which may move entries.
Topology::Open* Topology::OpenEdges::find(std::uint32_t spring)
{
    if (size_ == 0) {
        return nullptr;
    }
    const std::uint32_t key = spring + 1;
    // An empty slot ends the probe, and insert leaves at least half of them empty. The mask works
    // because the slot count is a power of 2: 64, then doubled.
    for (std::size_t i = home(key);; i = (i + 1) & (keys_.size() - 1)) {
        if (keys_[i] == key) {
            return &edges_[i];
        }
        if (keys_[i] == 0) {
            return nullptr;
        }
    }
}

// The spring must not be in the table already: no equal key is looked for, and erase would remove
// just one of the two entries.
void Topology::OpenEdges::insert(std::uint32_t spring, const Open& edge)
{
    // With 64 slots, the 33rd entry makes the table grow, as 33 * 2 = 66 > 64.
    if ((size_ + 1) * 2 > keys_.size()) {
        // Twice the room, every entry placed again.
        std::vector<std::uint32_t> keys(keys_.empty() ? 64 : keys_.size() * 2, 0);
        std::vector<Open> edges(keys.size());
        keys.swap(keys_);
        edges.swap(edges_);
        // The nested calls count the entries again from 0. They cannot grow the table in turn,
        // since the old entries fill at most a quarter of the new one.
        size_ = 0;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] != 0) {
                insert(keys[i] - 1, edges[i]);
            }
        }
    }
    const std::uint32_t key = spring + 1;
    std::size_t i = home(key);
    while (keys_[i] != 0) {
        i = (i + 1) & (keys_.size() - 1);
    }
    keys_[i] = key;
    edges_[i] = edge;
    ++size_;
}

// The spring must be present: the search does not stop at empty slots, so it would never end for a
// missing key.
void Topology::OpenEdges::erase(std::uint32_t spring)
{
    const std::size_t mask = keys_.size() - 1;
    const std::uint32_t key = spring + 1;
    std::size_t i = home(key);
    while (keys_[i] != key) {
        i = (i + 1) & mask;
    }
    // The entries after it that their probe would no longer reach move back.
    for (std::size_t j = (i + 1) & mask; keys_[j] != 0; j = (j + 1) & mask) {
        const std::size_t h = home(keys_[j]);
        // True when the entry's home lies after the hole and no later than its own slot, wrapping
        // round the end. With the hole at 5, an entry in slot 7 stays if its home is 6, but moves
        // to 5 if its home is 5, and the hole is then 7.
        const bool between = i <= j ? (i < h && h <= j) : (i < h || h <= j);
        if (!between) {
            keys_[i] = keys_[j];
            edges_[i] = edges_[j];
            i = j;
        }
    }
    keys_[i] = 0;
    --size_;
}

// Every id up to this one gets an entry as its own root, so ids that no face uses have entries
// too.
void Topology::grow(Id vertex)
{
    if (vertex >= parent_.size()) {
        const std::size_t from = parent_.size();
        parent_.resize(std::size_t{vertex} + 1);
        std::iota(parent_.begin() + static_cast<std::ptrdiff_t>(from), parent_.end(), static_cast<Id>(from));
        pieces_.resize(parent_.size());
    }
}

// Halves the path on the way up by pointing vertices at their grandparents. The vertex must have
// been through grow.
Id Topology::root(Id vertex)
{
    while (parent_[vertex] != vertex) {
        parent_[vertex] = parent_[parent_[vertex]];
        vertex = parent_[vertex];
    }
    return vertex;
}

// The absorbed root keeps its old counts, which go stale; totals may be read only at a root.
void Topology::join(Id a, Id b)
{
    a = root(a);
    b = root(b);
    if (a == b) {
        return;
    }
    // The lower id is the root; the pieces' counts add up there.
    const Id low = std::min(a, b), high = std::max(a, b);
    parent_[high] = low;
    Piece& into = pieces_[low];
    const Piece& from = pieces_[high];
    into.euler += from.euler;
    if (from.first.triangle != no_id && (into.first.triangle == no_id || from.first.triangle < into.first.triangle)) {
        into.first = from.first;
        into.first_mass = from.first_mass;
    }
}

// The ordinal of the spring that can stand for edge a-b, or no_id when the edge must be kept in
// full. Claims are permanent: if vertices 3 and 8 both lie on object 5 and 3 comes first, the
// edges of 8 through that object never use a spring.
std::uint32_t Topology::spring_of(Id a, Id b, Id mass_a, Id mass_b)
{
    if (mass_a == no_id || mass_b == no_id || mass_a == mass_b) {
        return no_id;
    }
    // Each object stands for the first vertex of a face that follows it, so
    // that no two pairs of vertices share a spring.
    const auto claim = [this](Id vertex, Id mass) {
        if (claimed_.size() <= mass) {
            claimed_.resize(std::size_t{mass} + 1, no_id);
        }
        if (claimed_[mass] == no_id) {
            claimed_[mass] = vertex;
        }
        return claimed_[mass] == vertex;
    };
    const bool mine = claim(a, mass_a);
    if (!claim(b, mass_b) || !mine) {
        return no_id;
    }
    const Spring* spring = model_->springs.find(pair_key(mass_a, mass_b));
    return spring == nullptr ? no_id : spring->ordinal;
}

// Records one face's use of the edge from a to b and returns true only when the edge is new, which
// add relies on to count it once.
bool Topology::use(Id a, Id b, Id mass_a, Id mass_b, Face face)
{
    const std::uint64_t key = pair_key(a, b);
    const bool forward = a < b;
    // An edge kept in full stays so.
    if (!full_.empty()) {
        if (auto found = full_.find(key); found != full_.end()) {
            (forward ? found->second.forward : found->second.backward) += 1;
            found->second.last = face;
            return false;
        }
    }
    const std::uint32_t spring = spring_of(a, b, mass_a, mass_b);
    if (spring == no_id) {
        Edge edge;
        (forward ? edge.forward : edge.backward) = 1;
        edge.first = edge.last = face;
        full_.emplace(key, edge);
        return true;
    }
    if (springs_.size() <= spring) {
        springs_.resize(std::size_t{spring} + 1, unused);
    }
    std::uint8_t& state = springs_[spring];
    switch (state) {
    case unused:
        state = forward ? forward_once : backward_once;
        open_.insert(spring, Open{static_cast<Id>(key >> 32), static_cast<Id>(key), forward, face});
        return true;
    case forward_once:
    case backward_once: {
        const bool first_forward = state == forward_once;
        if (first_forward != forward) {
            state = closed;
        } else {
            Edge edge;
            (forward ? edge.forward : edge.backward) = 2;
            // The first face is known only to the open table, so it is read before the entry is
            // erased below.
            edge.first = open_.find(spring)->face;
            edge.last = face;
            full_.emplace(key, edge);
            state = in_full;
        }
        open_.erase(spring);
        return false;
    }
    default: {
        // In two faces once each way already: a third makes it a problem,
        // reported at the last face.
        Edge edge;
        // A closed edge had one use each way, so a third one forward gives 2 and 1. The first face
        // is no longer known, but with three uses only the last is reported.
        edge.forward = forward ? 2 : 1;
        edge.backward = forward ? 1 : 2;
        edge.last = face;
        full_.emplace(key, edge);
        state = in_full;
        return false;
    }
    }
}

// Keeps V - E + F current per piece: a lone triangle gives 3 - 3 + 1 = 1, a closed tetrahedron 4 -
// 6 + 4 = 2. Edges are joined before anything is counted, so the counts land on the merged root.
void Topology::add(const Triangle& triangle, std::uint32_t index, const Corners& corners)
{
    const Face face{index, triangle.line};
    bool fresh[3] = {false, false, false};
    for (int k = 0; k < 3; ++k) {
        const Id a = triangle.vertex[k], b = triangle.vertex[(k + 1) % 3];
        if (a == no_id || b == no_id) {
            continue;
        }
        grow(std::max(a, b));
        join(a, b);
        fresh[k] = use(a, b, corners.at[k].resolved ? corners.at[k].mass : no_id,
                       corners.at[(k + 1) % 3].resolved ? corners.at[(k + 1) % 3].mass : no_id, face);
    }
    // Each new edge takes one from its piece's V - E + F, each vertex met
    // for the first time adds one, and the face one more.
    for (int k = 0; k < 3; ++k) {
        const Id a = triangle.vertex[k];
        if (a == no_id) {
            continue;
        }
        // Still needed here: a known corner between two missing ones had both its edges skipped
        // above.
        grow(a);
        Piece& piece = pieces_[root(a)];
        piece.euler -= fresh[k] ? 1 : 0;
        // The used flag belongs to the vertex itself, not to its root, and is not merged by join.
        Piece& own = pieces_[a];
        if (!own.used) {
            own.used = true;
            pieces_[root(a)].euler += 1;
        }
    }
    const Id first = triangle.vertex[0];
    if (first != no_id) {
        Piece& piece = pieces_[root(first)];
        piece.euler += 1;
        // Triangles need not be added in index order, so the least index is kept rather than the
        // first to come.
        if (piece.first.triangle == no_id || index < piece.first.triangle) {
            piece.first = face;
            piece.first_mass = corners.at[0].resolved ? corners.at[0].mass : no_id;
        }
    }
}

Topology::Findings Topology::finish(const Model& model, const SceneBodies& scene)
{
    Findings findings;
    const NameTable& vertices = model.names[Kind::vertex];
    const auto edge_problem = [&](Id low, Id high, const Edge& e) {
        const std::uint32_t uses = e.forward + e.backward;
        if (uses == 2 && e.forward == 1) {
            return;
        }
        const std::string a = quoted(vertices.name(low)), b = quoted(vertices.name(high));
        if (uses == 1) {
            findings.problems.push_back(
                {e.first.line, e.first.triangle, Diag::edge_open, message<Diag::edge_open>(a, b)});
        } else if (uses > 2) {
            findings.problems.push_back(
                {e.last.line, e.last.triangle, Diag::edge_overused, message<Diag::edge_overused>(a, b, uses)});
        } else {
            findings.problems.push_back(
                {e.last.line, e.last.triangle, Diag::edge_same_way, message<Diag::edge_same_way>(a, b, e.first.line)});
        }
    };
    // Edges still in the open table have exactly one use. Closed ones are in neither container and
    // need no check.
    open_.for_each([&](const Open& open) {
        Edge edge;
        (open.forward ? edge.forward : edge.backward) = 1;
        edge.first = edge.last = open.face;
        edge_problem(open.low, open.high, edge);
    });
    for (const auto& [key, edge] : full_) {
        edge_problem(static_cast<Id>(key >> 32), static_cast<Id>(key), edge);
    }
    // A piece is reported at its first face.
    for (Id r = 0; r < parent_.size(); ++r) {
        const Piece& piece = pieces_[r];
        // Skips absorbed vertices, and ids that grow created but no face was counted for.
        if (parent_[r] != r || piece.first.triangle == no_id) {
            continue;
        }
        ++findings.pieces;
        // A closed surface with no holes through it gives 2, while a torus gives 0.
        if (piece.euler != 2) {
            const std::uint32_t body = piece.first_mass != no_id && piece.first_mass < scene.of_mass.size()
                                           ? scene.of_mass[piece.first_mass]
                                           : SceneBodies::none;
            const std::string whose = scene.bodies.size() > 1 && body != SceneBodies::none
                                          ? " of body " + quoted(scene.bodies[body].name)
                                          : std::string();
            findings.problems.push_back({piece.first.line, piece.first.triangle, Diag::not_a_sphere,
                                         message<Diag::not_a_sphere>(whose, piece.euler)});
        }
    }
    // The containers give edges in their own order, so line, message and then triangle settle the
    // order of the report.
    std::sort(findings.problems.begin(), findings.problems.end(), [](const Problem& a, const Problem& b) {
        if (a.line != b.line) {
            return a.line < b.line;
        }
        return a.message != b.message ? a.message < b.message : a.triangle < b.triangle;
    });
    return findings;
}

}  // namespace check
