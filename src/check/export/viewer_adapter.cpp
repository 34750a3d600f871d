#include "check/export/viewer_adapter.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "check/export/summary.hpp"
#include "check/verify/scene_bodies.hpp"
#include "check/verify/vertex_place.hpp"

namespace check {

namespace {

using view::SpringKind;

constexpr std::uint32_t none = 0xffffffffu;

// The known value of a cell, or null.
const Vec3* known(const Cell& cell)
{
    return cell.known() ? &cell.value.v : nullptr;
}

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
        if (const Vec3* v = known(camera.window[k]); v != nullptr && v->x >= 1.0) {
            data.window[k] = static_cast<float>(v->x);
        }
    }
}

std::vector<std::string> lines_of(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

// The generated parts of both ends, from the name table; names of
// generated form that the table keeps as text are read again.
bool end_parts(const NameTable& objects, Id a, Id b, NameParts& pa, NameParts& pb, std::string (&text)[2])
{
    if (objects.form(a) != Form::general && objects.form(b) != Form::general) {
        if (objects.body(a) != objects.body(b)) {
            return false;
        }
        pa = {objects.form(a), {}, objects.stack(a), objects.slice(a)};
        pb = {objects.form(b), {}, objects.stack(b), objects.slice(b)};
        return true;
    }
    text[0] = objects.name(a);
    text[1] = objects.name(b);
    pa = parse_name(Kind::object, text[0]);
    pb = parse_name(Kind::object, text[1]);
    return pa.form != Form::general && pb.form != Form::general && pa.prefix == pb.prefix;
}

// How many masses, triangles and springs of each body the page shows.
struct ShownCounts {
    std::vector<std::uint32_t> masses, triangles, springs;
};

ShownCounts shown_counts(const SceneBodies& scene, const std::vector<std::uint32_t>& mass_of_object,
                         const std::vector<std::uint32_t>& shown_triangle,
                         const std::vector<std::uint32_t>& shown_spring)
{
    ShownCounts counts;
    const auto count = [&](std::vector<std::uint32_t>& out, const std::vector<std::uint32_t>& shown,
                           const std::vector<std::uint32_t>& body_of) {
        out.assign(scene.bodies.size(), 0);
        for (std::size_t k = 0; k < shown.size() && k < body_of.size(); ++k) {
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
std::vector<view::Body> body_ranges(const SceneBodies& scene, const ShownCounts& counts, const std::string& title)
{
    std::vector<view::Body> bodies;
    view::Body next;
    for (std::size_t b = 0; b < scene.bodies.size(); ++b) {
        view::Body body;
        body.name = scene.bodies[b].templ == no_id ? title : scene.bodies[b].name;
        body.first_mass = next.first_mass, body.mass_count = counts.masses[b];
        body.first_triangle = next.first_triangle, body.triangle_count = counts.triangles[b];
        body.first_spring = next.first_spring, body.spring_count = counts.springs[b];
        next.first_mass += body.mass_count, next.first_triangle += body.triangle_count;
        next.first_spring += body.spring_count;
        bodies.push_back(std::move(body));
    }
    if (bodies.empty()) {
        next.name = title;
        bodies.push_back(next);
    }
    return bodies;
}

}  // namespace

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
        if (pa.i == pb.i) {
            return pa.j == pb.j ? SpringKind::other : SpringKind::ring;
        }
        return pa.j == pb.j ? SpringKind::across : SpringKind::diagonal;
    case Form::general:
        break;
    }
    return SpringKind::other;
}

view::ViewerData viewer_data(const CheckResult& result, const Diagnostics& diagnostics, const Verdict& verdict)
{
    const Model& model = result.model;
    view::ViewerData data;
    data.title = diagnostics.document_name();
    set_camera(model.camera, data);

    // Each body's elements are one range of each list: the lists go body
    // by body, each body's elements in document order.
    const SceneBodies scene = scene_bodies(model);
    const auto by_body = [](std::vector<std::uint32_t> elements, const std::vector<std::uint32_t>& body_of) {
        std::stable_sort(elements.begin(), elements.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return body_of[a] < body_of[b]; });
        return elements;
    };

    // The masses with known positions; the others have none.
    const NameTable& objects = model.names[Kind::object];
    std::vector<std::uint32_t> placed_masses;
    for (Id id = 0; id < objects.size(); ++id) {
        if (objects.defined(id) && known(model.masses[id].position) != nullptr) {
            placed_masses.push_back(id);
        }
    }
    std::vector<std::uint32_t> mass_of_object(objects.size(), none);
    for (const Id id : by_body(std::move(placed_masses), scene.of_mass)) {
        mass_of_object[id] = static_cast<std::uint32_t>(data.positions.size() / 3);
        const Vec3* p = known(model.masses[id].position);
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
        shown_triangle[t] = static_cast<std::uint32_t>(data.triangles.size() / 3);
        for (const VertexPlace& corner : place_corners(model, model.triangles[t]).at) {
            data.triangles.push_back(mass_of_object[corner.mass]);
        }
    }

    // The springs in document order, those of two placed masses.
    std::vector<std::uint64_t> pair_of_spring(model.springs.size(), 0);
    model.springs.for_each([&](std::uint64_t key, const Spring& spring) {
        if (spring.ordinal < pair_of_spring.size()) {
            pair_of_spring[spring.ordinal] = key;
        }
    });
    std::vector<std::uint32_t> placed_springs;
    for (std::uint32_t s = 0; s < pair_of_spring.size(); ++s) {
        const auto a = static_cast<Id>(pair_of_spring[s] >> 32), b = static_cast<Id>(pair_of_spring[s]);
        if (a != b && mass_of_object[a] != none && mass_of_object[b] != none) {
            placed_springs.push_back(s);
        }
    }
    std::vector<std::uint32_t> shown_spring(pair_of_spring.size(), none);
    for (const std::uint32_t s : by_body(std::move(placed_springs), scene.of_spring)) {
        const auto a = static_cast<Id>(pair_of_spring[s] >> 32), b = static_cast<Id>(pair_of_spring[s]);
        shown_spring[s] = static_cast<std::uint32_t>(data.spring_kinds.size());
        data.springs.push_back(mass_of_object[a]);
        data.springs.push_back(mass_of_object[b]);
        data.spring_kinds.push_back(spring_kind(objects, a, b));
    }

    // Each problem flags the element it is about, when the page shows it.
    data.mass_flags.assign(data.positions.size() / 3, 0);
    data.spring_flags.assign(data.spring_kinds.size(), 0);
    data.triangle_flags.assign(data.triangles.size() / 3, 0);
    const auto element = [](const std::vector<std::uint32_t>& shown, std::uint32_t index) {
        return index < shown.size() ? shown[index] : none;
    };
    for (const DiagnosticRecord& record : diagnostics.records()) {
        view::Problem problem{record.text, record.severity == Severity::warning, SubjectKind::none, 0};
        const Subject& subject = record.subject;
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
            problem.subject = SubjectKind::constant;
            break;
        case SubjectKind::none:
            break;
        }
        if (flags != nullptr && index != none) {
            problem.subject = subject.kind;
            problem.index = index;
            (*flags)[index] = 1;
        }
        if (record.shown) {
            data.problems.push_back(std::move(problem));
        }
    }
    if (std::string overflow = diagnostics.overflow_line(); !overflow.empty()) {
        data.problems.push_back({std::move(overflow), false, SubjectKind::none, 0});
    }

    data.bodies = body_ranges(scene, shown_counts(scene, mass_of_object, shown_triangle, shown_spring), data.title);
    data.summary = lines_of(summary_text(result, data.title, verdict));
    return data;
}

}  // namespace check
