/*
 * Turns a checked model, its diagnostics and its report into the flat lists a viewer page draws
 * from. Masses are numbered first, then triangles and springs, which refer to masses by those
 * numbers; every list runs body by body. Three tables lead from the model's indices to the page's,
 * with `none` for what is not drawn, and the later steps (flags, problems, body ranges, motion)
 * look elements up through them. So the numbering must be finished before any of those steps runs.
 * The helpers above the entry point work out what a problem points at, which body it concerns and
 * how the motion is packed.
 */
#include "check/export/viewer_adapter.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "check/export/block_starts.hpp"
#include "check/export/summary.hpp"
#include "check/verify/scene_bodies.hpp"
#include "check/verify/vertex_place.hpp"

namespace check {

namespace {

using view::SpringKind;

// Marks a model element that has no number in the page's lists. It is compared before a table
// entry is used as an index; `SceneBodies::none` is a separate mark, for an element on no body.
constexpr std::uint32_t none = 0xffffffffu;

// The known value of a cell, or null.
const Vec3* known(const Cell& cell)
{
    // The pointer leads into the cell itself, so it is good only as long as the cell is.
    return cell.known() ? &cell.value.v : nullptr;
}

// Mount and lookat are taken together or not at all: with either unknown, both keep the values
// `data` already had and `have_camera` is false. The window does not depend on that, and each of
// its sides is judged by itself.
void set_camera(const Camera& camera, view::ViewerData& data)
{
    const Vec3* mount = known(camera.mount);
    const Vec3* lookat = known(camera.lookat);
    data.have_camera = camera.present && mount != nullptr && lookat != nullptr;
    if (data.have_camera) {
        data.mount[0] = static_cast<float>(mount->x), data.mount[1] = static_cast<float>(mount->y);
        data.mount[2] = static_cast<float>(mount->z);
        data.lookat[0] = static_cast<float>(lookat->x), data.lookat[1] = static_cast<float>(lookat->y);
        data.lookat[2] = static_cast<float>(lookat->z);
    }
    for (int k = 0; k < 2; ++k) {
        // A side below 1 is passed over, and so is a NaN, since the comparison is then false. With
        // a window of 640 by 0 the first side is set and the second keeps its default.
        if (const Vec3* v = known(camera.window[k]); v != nullptr && v->x >= 1.0) {
            data.window[k] = static_cast<float>(v->x);
        }
    }
}

// Splits at newlines without keeping them. A newline at the very end adds no empty line, but an
// empty line in the middle is kept: "a\n\nb\n" gives "a", "" and "b". Empty text gives no lines.
std::vector<std::string> lines_of(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        // Without a further newline `find` returns npos, which `min` turns into the end of the
        // text.
        const std::size_t end = std::min(text.find('\n'), text.size());
        lines.emplace_back(text.substr(0, end));
        // After a last line with no newline, `end + 1` is one past the size, and removing more
        // than the view holds is undefined; hence the `min`.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

// The generated parts of both ends, from the name table; names of
// generated form that the table keeps as text are read again.
bool end_parts(const NameTable& objects, Id a, Id b, NameParts& pa, NameParts& pb, std::string (&text)[2])
{
    // The quick way, with no names built: the table already knows both forms, and the bodies are
    // compared by the table's own entry. The prefixes are therefore left empty here, and a caller
    // must not compare them.
    if (objects.form(a) != Form::general && objects.form(b) != Form::general) {
        if (objects.body(a) != objects.body(b)) {
            return false;
        }
        pa = {objects.form(a), {}, objects.stack(a), objects.slice(a)};
        pb = {objects.form(b), {}, objects.stack(b), objects.slice(b)};
        return true;
    }
    // If even one name is kept as text, both are read as text, so that their prefixes can be
    // compared with each other. The strings are the caller's, so they outlive this call along with
    // the parts read from them.
    text[0] = objects.name(a);
    text[1] = objects.name(b);
    pa = parse_name(Kind::object, text[0]);
    pb = parse_name(Kind::object, text[1]);
    return pa.form != Form::general && pb.form != Form::general && pa.prefix == pb.prefix;
}

// How many masses, triangles and springs of each body the page shows.
struct ShownCounts {
    // Each list is indexed by the body's place in the scene.
    std::vector<std::uint32_t> masses, triangles, springs;
};

// Counts through the same tables that number the page's lists, so a body's count is the length of
// its run there. `body_ranges` adds these counts up to find where each run starts.
ShownCounts shown_counts(const SceneBodies& scene, const std::vector<std::uint32_t>& mass_of_object,
                         const std::vector<std::uint32_t>& shown_triangle,
                         const std::vector<std::uint32_t>& shown_spring)
{
    ShownCounts counts;
    const auto count = [&](std::vector<std::uint32_t>& out, const std::vector<std::uint32_t>& shown,
                           const std::vector<std::uint32_t>& body_of) {
        out.assign(scene.bodies.size(), 0);
        for (std::size_t k = 0; k < shown.size() && k < body_of.size(); ++k) {
            // An element that is drawn but on no body is in no body's count.
            if (shown[k] != none && body_of[k] != SceneBodies::none) {
                ++out[body_of[k]];
            }
        }
    };
    count(counts.masses, mass_of_object, scene.of_mass);
    count(counts.triangles, shown_triangle, scene.of_triangle);
    count(counts.springs, shown_spring, scene.of_spring);
    return counts;
}

// The bodies as ranges of the page's lists, which go body by body; a
// document of no body is shown as one empty body named after it.
std::vector<view::Body> body_ranges(const Report& report, const SceneBodies& scene, const ShownCounts& counts,
                                    const std::string& title)
{
    std::vector<view::Body> bodies;
    // Only the running starts of `next` matter in the loop. With bodies of 10 and 4 shown masses,
    // the first gets start 0 and count 10, the second start 10 and count 4, and `next` ends at 14.
    view::Body next;
    for (std::size_t b = 0; b < scene.bodies.size(); ++b) {
        view::Body body;
        body.name = scene.bodies[b].templ == no_id ? title : scene.bodies[b].name;
        body.first_mass = next.first_mass, body.mass_count = counts.masses[b];
        body.first_triangle = next.first_triangle, body.triangle_count = counts.triangles[b];
        body.first_spring = next.first_spring, body.spring_count = counts.springs[b];
        // These totals come from the scene, not from what is drawn, so they may differ from the
        // counts above.
        body.document_masses = scene.bodies[b].masses, body.document_springs = scene.bodies[b].springs;
        body.document_triangles = scene.bodies[b].triangles;
        next.first_mass += body.mass_count, next.first_triangle += body.triangle_count;
        next.first_spring += body.spring_count;
        // The report's bodies are matched to the scene's by position, so both must list them in
        // the same order. A body without a radius in the report keeps the default.
        if (b < report.bodies.size() && report.bodies[b].radius) {
            body.radius = static_cast<float>(*report.bodies[b].radius);
        }
        bodies.push_back(std::move(body));
    }
    // The loop has not run in this case, so `next` still has its initial starts and counts and
    // needs only a name.
    if (bodies.empty()) {
        next.name = title;
        bodies.push_back(next);
    }
    return bodies;
}

// The surface's edges as the topology check counts them, over vertex ids:
// every use of an edge by a triangle with three distinct vertices on one
// body, sorted by edge, and the pieces the edges join.
class SurfaceEdges {
public:
    struct Use {
        // The lower vertex id is in the upper 32 bits and the higher id in the lower 32. Both
        // directions of an edge thus share a key, and `forward` tells them apart: a triangle going
        // from 7 to 3 has the key of 3 and 7 with `forward` false.
        std::uint64_t key;
        std::uint32_t triangle;  // the model's index
        bool forward;            // from the lower vertex id to the higher
    };

    // Collects and sorts every use once; the queries rely on that order, as it puts the uses of
    // one edge side by side.
    SurfaceEdges(const Model& model, const SceneBodies& scene) : model_(&model)
    {
        for (std::uint32_t t = 0; t < model.triangles.size(); ++t) {
            const Triangle& triangle = model.triangles[t];
            const Id* v = triangle.vertex;
            // Such a triangle adds none of its edges, not even the sound ones, so a neighbour's
            // edge along it may count as open.
            if (v[0] == no_id || v[1] == no_id || v[2] == no_id || v[0] == v[1] || v[1] == v[2] || v[0] == v[2] ||
                scene.of_corner(triangle, 1) != scene.of_corner(triangle, 0) ||
                scene.of_corner(triangle, 2) != scene.of_corner(triangle, 0)) {
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                // The remainder closes the loop: the three edges run from corner 0 to 1, 1 to 2
                // and 2 to 0.
                uses_.push_back({pair_key(v[k], v[(k + 1) % 3]), t, v[k] < v[(k + 1) % 3]});
            }
        }
        // Ordering equal keys by triangle makes the result the same on every run, since
        // `std::sort` does not keep the order of equal elements.
        std::sort(uses_.begin(), uses_.end(),
                  [](const Use& a, const Use& b) { return a.key != b.key ? a.key < b.key : a.triangle < b.triangle; });
    }

    // The uses of the edge between two vertices.
    std::span<const Use> uses_of(Id a, Id b) const
    {
        // The order of `a` and `b` does not matter. An edge without uses gives an empty span,
        // which `faulty` also reports as a fault. The span points into `uses_`, so it is good only
        // while this object lives.
        const std::uint64_t key = pair_key(a, b);
        const auto first =
            std::lower_bound(uses_.begin(), uses_.end(), key, [](const Use& u, std::uint64_t k) { return u.key < k; });
        auto last = first;
        while (last != uses_.end() && last->key == key) {
            ++last;
        }
        return {first, last};
    }
    // Not in exactly two triangles, once each way.
    static bool faulty(std::span<const Use> uses) { return uses.size() != 2 || uses[0].forward == uses[1].forward; }

    // Calls `open(a, b, triangle)` for each edge in one triangle only, a and
    // b in that triangle's order.
    template <typename F>
    void for_each_open(F&& open) const
    {
        for (std::size_t i = 0; i < uses_.size(); ++i) {
            // With the uses sorted by key, an edge has a single use exactly when neither neighbour
            // in the list has its key. The tests on `i` keep the first and last entries from
            // looking outside the list.
            const bool alone = (i == 0 || uses_[i - 1].key != uses_[i].key) &&
                               (i + 1 == uses_.size() || uses_[i + 1].key != uses_[i].key);
            if (alone) {
                const auto low = static_cast<Id>(uses_[i].key >> 32), high = static_cast<Id>(uses_[i].key);
                // The key has lost the direction, so `forward` restores it: key 3 and 7 with
                // `forward` false calls `open(7, 3, ...)`.
                open(uses_[i].forward ? low : high, uses_[i].forward ? high : low, uses_[i].triangle);
            }
        }
    }

    // The piece a vertex is on: vertices joined by edges are one piece.
    Id piece(Id vertex)
    {
        // The joining is done at the first call and kept, which is why this method is not const. A
        // vertex on no counted edge is a piece of its own, and an id beyond the table gives
        // `no_id`.
        if (parent_.empty()) {
            parent_.resize(model_->names[Kind::vertex].size());
            std::iota(parent_.begin(), parent_.end(), Id{0});
            for (const Use& use : uses_) {
                const Id a = root(static_cast<Id>(use.key >> 32)), b = root(static_cast<Id>(use.key));
                // The higher root is hung under the lower, so a piece is known by its lowest
                // vertex id. Edges 5-9 and then 2-9 first put 9 under 5, then 5 under 2, and all
                // three answer 2. If both ends already share a root, this changes nothing.
                parent_[std::max(a, b)] = std::min(a, b);
            }
        }
        return vertex < parent_.size() ? root(vertex) : no_id;
    }

private:
    Id root(Id v)
    {
        while (parent_[v] != v) {
            // Points each vertex passed at its grandparent, which shortens later walks. A parent's
            // id is never above its child's, so the walk must end at a root.
            parent_[v] = parent_[parent_[v]];
            v = parent_[v];
        }
        return v;
    }

    // Borrowed: the model must outlive this object.
    const Model* model_;
    // Not changed after the constructor, as the spans handed out by `uses_of` depend on it.
    std::vector<Use> uses_;
    // Empty until `piece` is first called.
    std::vector<Id> parent_;
};

// The most a problem names beside its element: a piece with a large hole
// is shown by its first edges.
constexpr std::size_t subject_limit = 20000;

// What a problem about a triangle is about beside it: for a piece's
// V - E + F, the piece's open edges (or, when it has none, its
// triangles); for a faulty edge, which the message names by its
// vertices, that edge and the other triangles on it; for a depend of a
// pair no spring joins as an edge, that pair.
void triangle_subjects(const Model& model, SurfaceEdges& edges, std::uint32_t triangle,
                       const std::vector<std::uint32_t>& vertex_mass, const std::vector<std::uint32_t>& mass_of_object,
                       const std::vector<std::uint32_t>& shown_triangle, Diag id, view::Problem& problem)
{
    const Triangle& t = model.triangles[triangle];
    // From a vertex to the page's number of the mass it stands on, or `none`.
    const auto mass = [&](Id vertex) { return vertex < vertex_mass.size() ? vertex_mass[vertex] : none; };
    const auto add_triangle = [&](std::uint32_t other) {
        const std::uint32_t shown = other < shown_triangle.size() ? shown_triangle[other] : none;
        // The reported triangle is left out, as the problem already has it as its own element. A
        // triangle reached twice, over two edges, is added once.
        if (other != triangle && shown != none && problem.triangles.size() < subject_limit &&
            std::find(problem.triangles.begin(), problem.triangles.end(), shown) == problem.triangles.end()) {
            problem.triangles.push_back(shown);
        }
    };
    const auto add_edge = [&](Id a, Id b) {
        // `edges` is a flat list with two entries per edge, hence twice the limit. Both ends are
        // added or neither, or the pairs after them would fall out of step.
        if (mass(a) != none && mass(b) != none && problem.edges.size() < 2 * subject_limit) {
            problem.edges.push_back(mass(a));
            problem.edges.push_back(mass(b));
        }
    };
    if (id == Diag::not_a_sphere) {
        problem.piece = true;
        const Id piece = edges.piece(t.vertex[0]);
        if (piece == no_id) {
            return;
        }
        edges.for_each_open([&](Id a, Id b, std::uint32_t) {
            // One end is enough to test, since an edge's two ends are on the same piece.
            if (edges.piece(a) == piece) {
                add_edge(a, b);
            }
        });
        // This also holds when the piece has open edges but none of them has both ends drawn; its
        // triangles then stand for it.
        if (problem.edges.empty()) {
            for (std::uint32_t other = 0; other < model.triangles.size(); ++other) {
                if (model.triangles[other].vertex[0] != no_id &&
                    edges.piece(model.triangles[other].vertex[0]) == piece) {
                    add_triangle(other);
                }
            }
        }
        return;
    }
    if (id == Diag::depend_not_joined || id == Diag::depend_not_an_edge) {
        // The pair the depend names, which should be a spring along an edge.
        const NameTable& objects = model.names[Kind::object];
        // The count is capped at three whatever `depend_count` says, so the loop looks at no more
        // than three pairs.
        for (int k = 0; k < t.depend_count && k < 3; ++k) {
            const Id a = t.depend[k].a, b = t.depend[k].b;
            // The diagnostic carries the triangle but not which depend it means, so the pair is
            // recognised by both quoted names being in the message. The first pair that fits is
            // taken. These are object ids, so they go through `mass_of_object` and not through the
            // vertices.
            if (a < mass_of_object.size() && b < mass_of_object.size() && mass_of_object[a] != none &&
                mass_of_object[b] != none && problem.text.find(quoted(objects.name(a))) != std::string::npos &&
                problem.text.find(quoted(objects.name(b))) != std::string::npos) {
                problem.edges.push_back(mass_of_object[a]);
                problem.edges.push_back(mass_of_object[b]);
                return;
            }
        }
        return;
    }
    if (id != Diag::edge_open && id != Diag::edge_overused && id != Diag::edge_same_way) {
        return;
    }
    const NameTable& vertices = model.names[Kind::vertex];
    for (int k = 0; k < 3; ++k) {
        const Id a = t.vertex[k], b = t.vertex[(k + 1) % 3];
        if (a == no_id || b == no_id || a == b) {
            continue;
        }
        const std::span<const SurfaceEdges::Use> uses = edges.uses_of(a, b);
        // A triangle may have several faulty edges while the message names one. Needing both
        // vertex names in the text picks that one: a message about A and B passes over the edges
        // B-C and C-A, which each have only one name in it.
        if (SurfaceEdges::faulty(uses) && problem.text.find(quoted(vertices.name(a))) != std::string::npos &&
            problem.text.find(quoted(vertices.name(b))) != std::string::npos) {
            add_edge(a, b);
            for (const SurfaceEdges::Use& use : uses) {
                add_triangle(use.triangle);
            }
        }
    }
}

// The body a constant belongs to: the one whose name starts the name of
// the constant defined at `line`.
std::uint32_t constant_body(const Model& model, const SceneBodies& scene, Line line)
{
    std::string name;
    // Looks for the constant by line, vectors before reals, and stops at the first name found.
    // Either the name's defining line or the line of its value will do. With no match the name
    // stays empty, and the search below then finds no body.
    for (const Kind kind : {Kind::constant_vector, Kind::constant_real}) {
        const NameTable& table = model.names[kind];
        const auto& cells = kind == Kind::constant_vector ? model.vector_constants : model.real_constants;
        for (Id id = 0; id < table.size() && name.empty(); ++id) {
            if (table.defined(id) && (table.def_line(id) == line || (id < cells.size() && cells[id].line == line))) {
                name = table.name(id);
            }
        }
    }
    std::uint32_t best = view::Problem::no_body;
    for (std::uint32_t b = 0; b < scene.bodies.size(); ++b) {
        const std::string& body = scene.bodies[b].name;
        // The name must go on with a space after the body's name, so body "ball" does not claim
        // "balloon k". Of several that fit, the longest wins: with bodies "ball" and "ball big",
        // the constant "ball big k" belongs to the second. The size test comes first to keep the
        // index that follows within the name.
        if (!body.empty() && name.size() > body.size() && name.compare(0, body.size(), body) == 0 &&
            name[body.size()] == ' ' &&
            (best == view::Problem::no_body || body.size() > scene.bodies[best].name.size())) {
            best = b;
        }
    }
    return best;
}

// A known field's value, or NaN.
float value_of(const Cell* cell)
{
    // NaN stands for "not known", so the page's lists keep one entry per element. Only the first
    // component is read, so this is for fields of one number.
    return cell != nullptr && cell->known() ? static_cast<float>(cell->value.v.x)
                                            : std::numeric_limits<float>::quiet_NaN();
}

// The body whose masses a radius that does not fit belongs to: that of the
// template (or the object) whose radius is defined at `line`.
std::uint32_t radius_body(const Model& model, const SceneBodies& scene, Line line)
{
    constexpr auto radius_slot = static_cast<std::size_t>(TemplateField::radius);
    // Templates are tried before single objects. If several bodies share the template, the first
    // in the scene is returned; if none uses it, the search goes on.
    for (Id templ = 0; templ < model.object_templates.size(); ++templ) {
        if (model.object_templates[templ].field[radius_slot].line != line) {
            continue;
        }
        for (std::uint32_t b = 0; b < scene.bodies.size(); ++b) {
            if (scene.bodies[b].templ == templ) {
                return b;
            }
        }
    }
    for (const OwnObjectFields& own : model.own_objects) {
        if (own.field[radius_slot].line == line && own.object < scene.of_mass.size() &&
            scene.of_mass[own.object] != SceneBodies::none) {
            return scene.of_mass[own.object];
        }
    }
    return view::Problem::no_body;
}

// The body whose springs limit the time step: the one the message names,
// or the only one.
std::uint32_t step_body(const SceneBodies& scene, const std::string& text)
{
    // A lone body needs no name in the message.
    if (scene.bodies.size() == 1) {
        return 0;
    }
    for (std::uint32_t b = 0; b < scene.bodies.size(); ++b) {
        // This relies on the exact words of the message: if they change where the message is
        // written, a scene of several bodies gets `no_body` here.
        if (text.find("the springs of body " + quoted(scene.bodies[b].name)) != std::string::npos) {
            return b;
        }
    }
    return view::Problem::no_body;
}

// The simulated motion as the page plays it: state k of every body (the
// last it kept, for a body whose run stopped early), each position
// quantised against the box of them all; the masses no body moved stay
// where they start.
view::Motion motion_of(const SimulationReport& simulation, const std::vector<std::uint32_t>& mass_of_object,
                       const std::vector<float>& start)
{
    view::Motion motion;
    std::size_t states = 0;
    const BodyMotion* longest = nullptr;
    // The body that kept the most states sets the number of states and their step numbers for the
    // whole motion. On a tie the first body is used.
    for (const BodyMotion& body : simulation.bodies) {
        if (body.frame_steps.size() > states) {
            states = body.frame_steps.size();
            longest = &body;
        }
    }
    // No run, or no state kept by any body: the motion goes back as it was made, without `present`
    // set.
    if (!simulation.ran() || longest == nullptr) {
        return motion;
    }
    motion.present = true;
    motion.dt = simulation.dt;
    motion.steps = simulation.steps;
    // A run of n steps has n + 1 states, the start included, so 10 steps want 11 frames unless the
    // page's limit is lower.
    motion.wanted = std::min<std::uint64_t>(view::max_motion_frames, simulation.steps + 1);
    motion.frame_steps = longest->frame_steps;
    const std::size_t masses = start.size() / 3;
    std::vector<float> states_at(states * start.size());
    for (std::size_t k = 0; k < states; ++k) {
        // Every state begins as a copy of the start, so a mass that nothing below overwrites
        // stands still throughout.
        std::copy(start.begin(), start.end(), states_at.begin() + static_cast<std::ptrdiff_t>(k * start.size()));
    }
    for (const BodyMotion& body : simulation.bodies) {
        const std::size_t kept = body.frame_steps.size();
        for (std::size_t k = 0; k < states && kept > 0; ++k) {
            // `frames` holds state after state, three floats per object. When the motion has 8
            // states and this body kept 5, states 5 to 7 read its state 4 again. The loop's test
            // on `kept` stops `kept - 1` from wrapping round when it kept none.
            const float* from = body.frames.data() + std::min(k, kept - 1) * 3 * body.objects.size();
            for (std::size_t i = 0; i < body.objects.size(); ++i) {
                const Id object = body.objects[i];
                const std::uint32_t m = object < mass_of_object.size() ? mass_of_object[object] : none;
                if (m != none && m < masses) {
                    // The layout is by state, then mass, then axis: with 10 masses, mass 4 in
                    // state 2 starts at 3 * (2 * 10 + 4) = 72.
                    std::copy(from + 3 * i, from + 3 * i + 3,
                              states_at.begin() + static_cast<std::ptrdiff_t>(3 * (k * masses + m)));
                }
            }
        }
        // A body gets one mark at most, and running out of bounds takes precedence over a turned
        // triangle or the like; the flag in the mark tells the two cases apart.
        if (!body.watch.bounded) {
            motion.marks.push_back({body.watch.unbounded_state, true, body.name});
        } else if (body.watch.first_turned != MotionWatch::none) {
            motion.marks.push_back({body.watch.first_turned_state, false, body.name});
        }
    }
    // The box starts inside out, so the first finite value on an axis sets both its sides.
    for (int c = 0; c < 3; ++c) {
        motion.low[c] = std::numeric_limits<float>::max();
        motion.high[c] = std::numeric_limits<float>::lowest();
    }
    for (std::size_t i = 0; i < states_at.size(); ++i) {
        const float x = states_at[i];
        // One infinite value would make the span infinite and squeeze the whole motion to a point,
        // so only finite values shape the box.
        if (std::isfinite(x)) {
            motion.low[i % 3] = std::min(motion.low[i % 3], x);
            motion.high[i % 3] = std::max(motion.high[i % 3], x);
        }
    }
    motion.positions.reserve(states_at.size());
    for (std::size_t i = 0; i < states_at.size(); ++i) {
        const float low = motion.low[i % 3], span = motion.high[i % 3] - low;
        // A value that is not finite is put on the box's edge: plus infinity on the high side,
        // minus infinity and NaN on the low side.
        const float x = std::isfinite(states_at[i]) ? states_at[i] : (states_at[i] > 0 ? motion.high[i % 3] : low);
        // An axis along which nothing moves or differs has span 0 and would divide by zero; its
        // share is 0, which means `low`.
        const float share = span > 0 ? (x - low) / span : 0.0f;
        // The share is scaled to the full range of 16 bits. With low -1 and high 3, x = 0 has
        // share 0.25, which gives 16383.75 and is rounded to 16384. The clamp keeps rounding
        // errors in the share from leaving that range.
        motion.positions.push_back(static_cast<std::uint16_t>(std::lround(std::clamp(share, 0.0f, 1.0f) * 65535.0f)));
    }
    return motion;
}

}  // namespace

// Sorts a spring by the names of its ends alone, not by their positions. The order of the ends
// does not matter, and ends of different bodies, or with names not of generated form, give
// `other`.
SpringKind spring_kind(const NameTable& objects, Id a, Id b)
{
    if (a == b || a >= objects.size() || b >= objects.size()) {
        return SpringKind::other;
    }
    NameParts pa, pb;
    std::string text[2];
    if (!end_parts(objects, a, b, pa, pb, text)) {
        return SpringKind::other;
    }
    // Puts a node first if there is one, so the switch needs to look only at the second end. If
    // the first is still not a node after the swap, neither end is.
    if (pa.form != Form::node) {
        std::swap(pa, pb);
    }
    if (pa.form != Form::node) {
        return SpringKind::other;
    }
    switch (pb.form) {
    case Form::centre:
        return SpringKind::centre;
    case Form::end1:
    case Form::end2:
        return SpringKind::pole;
    case Form::node:
        // Nodes with i, j of 2, 5 and 2, 6 make a ring spring; 2, 5 and 3, 5 go across; 2, 5 and
        // 3, 6 are diagonal. How far apart the numbers are is not looked at.
        if (pa.i == pb.i) {
            return pa.j == pb.j ? SpringKind::other : SpringKind::ring;
        }
        return pa.j == pb.j ? SpringKind::across : SpringKind::diagonal;
    // `end_parts` has already turned general names away; the case is here so that the switch names
    // every form it may be given.
    case Form::general:
        break;
    }
    return SpringKind::other;
}

// The steps below depend on their order: each numbering fills a table that the next ones read. The
// report must list its bodies in the scene's order, as `body_ranges` pairs them by position.
view::ViewerData viewer_data(const CheckResult& result, const Diagnostics& diagnostics, const Report& report)
{
    const Model& model = result.model;
    view::ViewerData data;
    data.title = diagnostics.document_name();
    set_camera(model.camera, data);

    // Each body's elements are one range of each list: the lists go body
    // by body, each body's elements in document order.
    const SceneBodies scene = scene_bodies(model);
    const auto by_body = [](std::vector<std::uint32_t> elements, const std::vector<std::uint32_t>& body_of) {
        // The sort must be stable: the elements come in document order, and that order has to
        // survive within each body.
        std::stable_sort(elements.begin(), elements.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return body_of[a] < body_of[b]; });
        return elements;
    };

    // The masses with known positions; the others have none.
    const NameTable& objects = model.names[Kind::object];
    std::vector<std::uint32_t> placed_masses;
    for (Id id = 0; id < objects.size(); ++id) {
        if (objects.defined(id) && known_position(model, id) != nullptr) {
            placed_masses.push_back(id);
        }
    }
    // Sized by the name table, so it can be asked about any object id, including names that are
    // used but have no known place.
    std::vector<std::uint32_t> mass_of_object(objects.size(), none);
    for (const Id id : by_body(std::move(placed_masses), scene.of_mass)) {
        // The number is taken before this mass's three coordinates are appended. Each index list
        // below gets exactly one entry per mass, so that one number serves them all.
        mass_of_object[id] = static_cast<std::uint32_t>(data.positions.size() / 3);
        data.index.mass_names.push_back(objects.name(id));
        data.index.mass_lines.push_back(model.masses[id].line);
        data.index.mass_values.push_back(value_of(model.object_field(id, TemplateField::mass)));
        data.index.mass_radii.push_back(value_of(model.object_field(id, TemplateField::radius)));
        // A mass that starts moving keeps its velocity; one at rest, none.
        const auto moving = model.velocities.find(id);
        const Vec3 v = moving != model.velocities.end() ? moving->second : Vec3{};
        // A velocity that is given but absent from `velocities` is written as 0; one that is not
        // given at all is written as NaN, so the page can tell the two apart.
        const bool given = moving != model.velocities.end() || model.masses[id].has_velocity;
        for (int k = 0; k < 3; ++k) {
            data.index.velocity[k].push_back(given ? static_cast<float>(k == 0   ? v.x
                                                                        : k == 1 ? v.y
                                                                                 : v.z)
                                                   : std::numeric_limits<float>::quiet_NaN());
        }
        // Not null here: only ids with a known position were put in the list.
        const Vec3* p = known_position(model, id);
        for (double x : {p->x, p->y, p->z}) {
            data.positions.push_back(static_cast<float>(x));
        }
    }

    // The triangles whose three corners are placed.
    std::vector<std::uint32_t> placed_triangles;
    for (std::uint32_t t = 0; t < model.triangles.size(); ++t) {
        if (place_corners(model, model.triangles[t]).placed) {
            placed_triangles.push_back(t);
        }
    }
    std::vector<std::uint32_t> shown_triangle(model.triangles.size(), none);
    for (const std::uint32_t t : by_body(std::move(placed_triangles), scene.of_triangle)) {
        // Three entries per triangle, so the size over three is the number of the triangle about
        // to be added.
        shown_triangle[t] = static_cast<std::uint32_t>(data.triangles.size() / 3);
        data.index.triangle_lines.push_back(model.triangles[t].line);
        for (const VertexPlace& corner : place_corners(model, model.triangles[t]).at) {
            data.triangles.push_back(mass_of_object[corner.mass]);
        }
    }

    // The springs in document order, those of two placed masses, each
    // from the first object of its connect field to the second.
    std::vector<std::uint64_t> pair_of_spring(model.springs.size(), 0);
    std::vector<bool> canonical(model.springs.size(), false);
    model.springs.for_each([&](std::uint64_t key, const Spring& spring) {
        if (spring.ordinal < pair_of_spring.size()) {
            // The key has an object id in each half, and a spring written the other way round has
            // the halves swapped: 3 and 7 becomes 7 and 3. Storing by ordinal also restores
            // document order, whatever order `for_each` visits the springs in.
            pair_of_spring[spring.ordinal] = spring.forward ? key : key << 32 | key >> 32;
            canonical[spring.ordinal] = spring.canonical;
        }
    });
    std::vector<std::uint32_t> placed_springs;
    for (std::uint32_t s = 0; s < pair_of_spring.size(); ++s) {
        const auto a = static_cast<Id>(pair_of_spring[s] >> 32), b = static_cast<Id>(pair_of_spring[s]);
        // This also drops an ordinal that no spring filled: its pair is still 0, so both ends read
        // as object 0 and are equal.
        if (a != b && mass_of_object[a] != none && mass_of_object[b] != none) {
            placed_springs.push_back(s);
        }
    }
    std::vector<float> rest_of(pair_of_spring.size(), std::numeric_limits<float>::quiet_NaN());
    for (const RestLength& rest : model.rest_lengths) {
        // If a spring has more than one rest length, the last one in the list stands.
        if (rest.spring < rest_of.size()) {
            rest_of[rest.spring] = static_cast<float>(rest.length);
        }
    }
    std::vector<std::uint32_t> shown_spring(pair_of_spring.size(), none);
    for (const std::uint32_t s : by_body(std::move(placed_springs), scene.of_spring)) {
        const auto a = static_cast<Id>(pair_of_spring[s] >> 32), b = static_cast<Id>(pair_of_spring[s]);
        // Counted by `spring_kinds`, which grows by one per spring, while `springs` grows by two.
        shown_spring[s] = static_cast<std::uint32_t>(data.spring_kinds.size());
        if (!canonical[s]) {
            data.index.unnamed_springs.push_back(shown_spring[s]);
        }
        data.index.spring_lines.push_back(model.connection_lines.at(s));
        data.springs.push_back(mass_of_object[a]);
        data.springs.push_back(mass_of_object[b]);
        data.spring_kinds.push_back(spring_kind(objects, a, b));
        data.index.spring_k.push_back(value_of(model.spring_field(s, SpringField::k)));
        data.index.spring_damp.push_back(value_of(model.spring_field(s, SpringField::damp)));
        data.index.spring_rest.push_back(rest_of[s]);
    }

    data.document_masses = model.object_count;
    data.document_springs = model.springs.size();
    data.document_triangles = model.triangles.size();

    // The mass each vertex stands on, and the open edges of the surface.
    std::vector<std::uint32_t> vertex_mass(model.names[Kind::vertex].size(), none);
    // Filled only after the masses are numbered, as it leads from a vertex through its object to
    // the page's mass.
    for (Id v = 0; v < vertex_mass.size(); ++v) {
        if (const VertexPlace place = place_vertex(model, v); place.placed && place.mass < mass_of_object.size()) {
            vertex_mass[v] = mass_of_object[place.mass];
        }
    }
    const NameTable& vertex_table = model.names[Kind::vertex];
    for (Id v = 0; v < vertex_mass.size(); ++v) {
        // The names and masses are added together, so entry n of one list belongs to entry n of
        // the other.
        if (vertex_mass[v] != none && vertex_table.defined(v)) {
            data.index.vertex_names.push_back(vertex_table.name(v));
            data.index.vertex_masses.push_back(vertex_mass[v]);
        }
    }
    for (const Kind kind : {Kind::constant_real, Kind::constant_vector}) {
        const NameTable& table = model.names[kind];
        const auto& cells = kind == Kind::constant_vector ? model.vector_constants : model.real_constants;
        for (Id id = 0; id < table.size(); ++id) {
            if (!table.defined(id)) {
                continue;
            }
            // Size 0 says that the constant is defined but its value is not known; otherwise the
            // size is the number of components that count, 1 for a real and 3 for a vector.
            view::ViewerIndex::Constant constant{table.name(id), table.def_line(id), 0, {0, 0, 0}};
            if (id < cells.size() && cells[id].known()) {
                const Vec3& v = cells[id].value.v;
                constant.size = kind == Kind::constant_vector ? 3 : 1;
                constant.value[0] = static_cast<float>(v.x), constant.value[1] = static_cast<float>(v.y);
                constant.value[2] = static_cast<float>(v.z);
            }
            data.index.constants.push_back(std::move(constant));
        }
    }
    // Not const, because `piece` does its joining when first asked, which may be while the
    // problems are gone through.
    SurfaceEdges edges(model, scene);
    edges.for_each_open([&](Id a, Id b, std::uint32_t) {
        if (vertex_mass[a] != none && vertex_mass[b] != none) {
            data.open_edges.push_back(vertex_mass[a]);
            data.open_edges.push_back(vertex_mass[b]);
        }
    });

    // Each problem flags the element it is about, when the page shows it.
    data.mass_flags.assign(data.positions.size() / 3, 0);
    data.spring_flags.assign(data.spring_kinds.size(), 0);
    data.triangle_flags.assign(data.triangles.size() / 3, 0);
    const auto element = [](const std::vector<std::uint32_t>& shown, std::uint64_t index) {
        return index < shown.size() ? shown[index] : none;
    };
    // A name that nothing defines, or a length that measures other
    // objects, is about the element of the block that uses it.
    std::optional<BlockStarts> starts;
    const auto referred = [&](const DiagnosticRecord& record) {
        const bool of_a_name = record.id == Diag::unresolved || record.id == Diag::unresolved_near ||
                               record.id == Diag::unresolved_other_kind || record.id == Diag::length_measures_others;
        if (record.subject.kind != SubjectKind::none || !of_a_name || record.line == 0) {
            return record.subject;
        }
        // Built for the first record that needs it and then kept for the rest.
        if (!starts) {
            starts.emplace(model);
        }
        return starts->element_at(record.line);
    };
    // Flags are set for every record, but only those marked as shown become problems in the list,
    // so an element may be flagged without a problem of its own there.
    for (const DiagnosticRecord& record : diagnostics.records()) {
        view::Problem problem;
        problem.text = record.text;
        problem.warning = record.severity == Severity::warning;
        const Subject subject = referred(record);
        std::uint32_t index = none;
        std::vector<std::uint8_t>* flags = nullptr;
        switch (subject.kind) {
        case SubjectKind::mass:
            index = element(mass_of_object, subject.index), flags = &data.mass_flags;
            break;
        case SubjectKind::spring:
            index = element(shown_spring, subject.index), flags = &data.spring_flags;
            break;
        case SubjectKind::triangle:
            index = element(shown_triangle, subject.index), flags = &data.triangle_flags;
            break;
        case SubjectKind::constant:
            // Constants are not drawn, so there is no index or flag; the body is looked for
            // further down.
            problem.subject = SubjectKind::constant;
            break;
        case SubjectKind::none:
            break;
        }
        // An element the page does not draw leaves the problem without subject and index, but its
        // text is still listed.
        if (flags != nullptr && index != none) {
            problem.subject = subject.kind;
            problem.index = index;
            // A count of a piece is about the piece, not the triangle it is
            // reported at.
            if (record.id != Diag::not_a_sphere) {
                (*flags)[index] = 1;
            }
        } else if (subject.kind == SubjectKind::spring && subject.index < pair_of_spring.size()) {
            // A spring not drawn, for an end with no place: its placed end.
            for (const Id end : {static_cast<Id>(pair_of_spring[subject.index] >> 32),
                                 static_cast<Id>(pair_of_spring[subject.index])}) {
                // Neither, one or both ends may be placed, so `masses` gets up to two entries.
                if (end < mass_of_object.size() && mass_of_object[end] != none) {
                    problem.masses.push_back(mass_of_object[end]);
                }
            }
        }
        if (record.id == Diag::spheres_overlap) {
            problem.body = radius_body(model, scene, record.line);
            problem.body_masses = problem.body != view::Problem::no_body;
        } else if (record.id == Diag::dt_too_long || record.id == Diag::step_below_double) {
            problem.body = step_body(scene, record.text);
        }
        if (record.shown) {
            if (subject.kind == SubjectKind::triangle && subject.index < model.triangles.size()) {
                triangle_subjects(model, edges, static_cast<std::uint32_t>(subject.index), vertex_mass, mass_of_object,
                                  shown_triangle, record.id, problem);
                // These are already the page's numbers, put there by `triangle_subjects`, so they
                // index the flags without another lookup.
                for (const std::uint32_t t : problem.triangles) {
                    data.triangle_flags[t] = 1;
                }
            } else if (subject.kind == SubjectKind::constant) {
                // For a constant the subject's index is used as the line of its definition, not as
                // an id.
                problem.body = constant_body(model, scene, subject.index);
            }
            data.problems.push_back(std::move(problem));
        }
    }
    // Added last, as a problem with text only, so it comes after the records listed above.
    if (std::string overflow = diagnostics.overflow_line(); !overflow.empty()) {
        view::Problem line;
        line.text = std::move(overflow);
        data.problems.push_back(std::move(line));
    }

    data.bodies =
        body_ranges(report, scene, shown_counts(scene, mass_of_object, shown_triangle, shown_spring), data.title);
    // The positions of the drawn masses serve as the start state, so the motion numbers its masses
    // as the page does.
    data.motion = motion_of(result.simulation, mass_of_object, data.positions);
    data.summary = lines_of(summary_text(report));
    return data;
}

}  // namespace check
