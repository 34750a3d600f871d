#include "check/verify/verify.hpp"

#include <algorithm>

#include "check/verify/basis.hpp"
#include "check/verify/body_size.hpp"
#include "check/verify/camera_view.hpp"
#include "check/verify/centre_motion.hpp"
#include "check/verify/depend_lines.hpp"
#include "check/verify/orientation.hpp"
#include "check/verify/references.hpp"
#include "check/verify/scene_bodies.hpp"
#include "check/verify/settings.hpp"
#include "check/verify/sphere_overlap.hpp"
#include "check/verify/spring_network.hpp"
#include "check/verify/start_overlap.hpp"
#include "check/verify/surface.hpp"
#include "check/verify/topology.hpp"
#include "check/verify/vertex_place.hpp"

namespace check {

namespace {

// A triangle's corners stand on one body: the surface of each body is
// closed and oriented on its own. `body` gives a corner's body, or
// SceneBodies::none, and `name` a body's name.
template <typename BodyOf, typename NameOf>
bool corners_on_one_body(const Model& model, const Triangle& triangle, const BodyOf& body, const NameOf& name,
                         Diagnostics& diagnostics, Subject subject)
{
    const auto first = body(0);
    for (int k = 1; k < 3; ++k) {
        const auto other = body(k);
        // The first corner found on another body than corner 0 ends the check, so corners on
        // bodies A, B and C give one report, naming A and B.
        if (first != SceneBodies::none && other != SceneBodies::none && other != first) {
            diagnostics.report<Diag::triangle_joins_bodies>(subject, triangle.line, quoted(name(first)),
                                                            quoted(name(other)),
                                                            quoted(model.names[Kind::vertex].name(triangle.vertex[k])));
            return false;
        }
    }
    return true;
}

}  // namespace

SurfaceChecks::SurfaceChecks(const Model& model) : model_(model), held_("", nullptr), topology_(model)
{
    // From here on held_ keeps what arrive reports, until finish replays it into the caller's
    // diagnostics.
    held_.hold();
}

void SurfaceChecks::held_since(Hold kind, Id mass)
{
    // Growing the list tags just the reports added since the last call; older entries keep their
    // kind. With two tags and three held reports, only the third gets this kind and mass. The call
    // has to come before a report of another kind is made, or both would share one tag.
    holds_.resize(held_.held(), {kind, mass});
}

// True means the triangle is settled, also when it was found wrong; false means it has to wait for
// the end. Each return of false comes before the first report and the first sum, so checking the
// triangle again from its record counts nothing twice.
bool SurfaceChecks::arrive(const Triangle& triangle, const Line* depend_lines, std::uint32_t index)
{
    const Corners corners = place_corners(model_, triangle);
    if (!corners.resolved || !corners.placed) {
        return false;
    }
    // The centre is taken from the first corner alone, and all three corners are measured against
    // it below.
    const Vec3* centre = corners.at[0].centre != no_id ? known_position(model_, corners.at[0].centre) : nullptr;
    if (centre == nullptr) {
        return false;  // held against the mean of its body's corners, known at the end
    }
    const NameTable& objects = model_.names[Kind::object];
    for (std::uint32_t d = 0; d < std::min<std::uint32_t>(triangle.depend_count, 3); ++d) {
        const Id a = triangle.depend[d].a, b = triangle.depend[d].b;
        // A pair of an object with itself needs no spring here; only two different objects are
        // looked up.
        if (!objects.defined(a) || !objects.defined(b) || (a != b && model_.springs.find(pair_key(a, b)) == nullptr)) {
            return false;  // a name or a spring the document may give later
        }
    }
    const Subject subject{SubjectKind::triangle, index};
    // A body is the masses of one template, or of none; every corner has one.
    constexpr std::uint64_t no_template = std::uint64_t{1} << 32;
    // Masses without a template share the key 2^32, which no 32-bit id can equal, so they count as
    // one body.
    const auto body = [&](int k) {
        const Id templ = model_.masses[corners.at[k].mass].templ;
        return templ == no_id ? no_template : std::uint64_t{templ};
    };
    const auto name = [&](std::uint64_t key) {
        return key == no_template ? std::string() : model_.names[Kind::template_object].name(static_cast<Id>(key));
    };
    // Bodies are compared only once the corners are distinct. A triangle that fails either test
    // stays out of the topology, which needs three distinct vertices, and out of the area and
    // volume.
    if (!corners_distinct(triangle, corners, held_, subject) ||
        !corners_on_one_body(model_, triangle, body, name, held_, subject)) {
        held_since(Hold::always);
        return true;
    }
    check_depend_lines(model_, triangle, depend_lines, corners, held_, subject);
    // Tags the depend lines' reports before the orientation is looked at; otherwise they would
    // take the next report's kind and could be dropped with it.
    held_since(Hold::always);
    topology_.add(triangle, index, corners);
    const Orientation::Measure m = Orientation::measure_corners(corners, *centre);
    // Summed before it is known whether the body can be measured; finish copies the sums only if
    // it can.
    area_ += m.area;
    volume_ += m.volume;
    ++placed_;
    if (m.degenerate) {
        held_.report<Diag::triangle_degenerate>(subject, triangle.line);
        held_since(Hold::measured);
    } else if (m.clockwise) {
        held_.report<Diag::triangle_clockwise>(subject, triangle.line);
        // The corners have passed the one-body test, so the first one's mass is enough to ask
        // later whether their body is turned.
        held_since(Hold::not_turned, corners.at[0].mass);
    }
    return true;
}

bool SurfaceChecks::any_flat_triangle() const
{
    // Those checked as they arrived hold theirs; the kept ones are measured.
    if (std::any_of(holds_.begin(), holds_.end(), [](const auto& hold) { return hold.first == Hold::measured; })) {
        return true;
    }
    for (std::uint64_t t = model_.triangles_from; t < model_.triangle_count_kept(); ++t) {
        const Corners corners = place_corners(model_, model_.triangle(t));
        if (corners.resolved && corners.placed && Orientation::measure_corners(corners, Vec3{}).degenerate) {
            return true;
        }
    }
    return false;
}

SurfaceReport SurfaceChecks::finish(const std::vector<std::string>& turned, Diagnostics& diagnostics)
{
    const Model& model = model_;
    SurfaceReport report;
    report.measured = check_body_size(model, mass_extent(model), diagnostics);
    const SceneBodies scene = scene_bodies(model);
    // A body too thin for its triangles is one error, not one a triangle.
    if (report.measured) {
        report.measured = check_body_proportions(
            model, scene, [&] { return any_flat_triangle(); }, diagnostics);
    }
    // Each body of a scene has a surface of its own: one without triangles
    // is reported as such, even when the others have theirs.
    if (model.triangle_count != 0 && scene.bodies.size() > 1) {
        for (const SceneBodies::Body& body : scene.bodies) {
            if (body.templ != no_id && body.triangles == 0) {
                diagnostics.report<Diag::body_without_triangles>(body.first_mass_line, quoted(body.name));
            }
        }
    }
    const Orientation orientation(model, scene, turned);
    // The triangles checked as they arrived, in order; what they found of
    // their orientation counts only on a body that could be measured and,
    // for a clockwise one, was not reported as turned inside out.
    held_.replay_to(diagnostics, 0, [&](std::size_t k) {
        const auto [kind, mass] = holds_[k];
        return kind == Hold::always || (report.measured && (kind == Hold::measured || !orientation.turned(mass)));
    });
    if (report.measured) {
        report.area = area_;
        report.volume = volume_;
        report.placed = placed_;
    }
    const auto scene_body = [&](const Triangle& triangle) {
        return [&scene, &triangle](int k) { return scene.of_corner(triangle, k); };
    };
    const auto scene_name = [&scene](std::uint32_t body) { return scene.bodies[body].name; };
    // The kept ones, from their records.
    for (std::uint64_t t = model.triangles_from; t < model.triangle_count_kept(); ++t) {
        const auto index = static_cast<std::uint32_t>(t);
        const Triangle& triangle = model.triangle(t);
        const Subject subject{SubjectKind::triangle, index};
        const Corners corners = place_corners(model, triangle);
        if (!corners_distinct(triangle, corners, diagnostics, subject) ||
            !corners_on_one_body(model, triangle, scene_body(triangle), scene_name, diagnostics, subject)) {
            continue;
        }
        if (corners.resolved) {
            Line lines[3] = {0, 0, 0};
            for (std::uint32_t d = 0; d < std::min<std::uint32_t>(triangle.depend_count, 3); ++d) {
                lines[d] = model.depend_line(index, static_cast<int>(d));
            }
            check_depend_lines(model, triangle, lines, corners, diagnostics, subject);
        }
        topology_.add(triangle, index, corners);
        if (corners.placed && report.measured) {
            orientation.measure(triangle, corners, report, diagnostics, subject);
        }
    }
    Topology::Findings findings = topology_.finish(model, scene);
    report.pieces = findings.pieces;
    for (const Topology::Problem& problem : findings.problems) {
        diagnostics.emit(problem.id, problem.line, problem.message, {SubjectKind::triangle, problem.triangle});
    }
    report.bodies = scene.bodies;
    return report;
}

SurfaceReport verify_model(const Model& model, Diagnostics& diagnostics, SurfaceChecks* surface)
{
    report_unresolved(model, diagnostics);
    report_missing_template_fields(model, diagnostics);
    const std::vector<std::string> turned = check_bases(model, diagnostics);
    check_settings(model, diagnostics);
    if (model.triangle_count == 0) {
        diagnostics.report<Diag::no_triangles>(model.last_line);
    }
    if (surface != nullptr) {
        return surface->finish(turned, diagnostics);
    }
    // Nothing has arrived in fresh checks, so there is nothing to replay and finish takes every
    // finding from the kept records.
    SurfaceChecks checks(model);
    return checks.finish(turned, diagnostics);
}

PhysicsReport verify_physics(const Model& model, Diagnostics& diagnostics)
{
    PhysicsReport report;
    // The physics needs the bodies of the masses only.
    const SceneBodies scene = scene_bodies(model, true);
    report.bodies.resize(scene.bodies.size());
    const SceneNetworks networks = gather_networks(model, scene);
    const std::vector<bool> radius_warned = check_sphere_overlap(model, scene, networks, report, diagnostics);
    // Has to follow the sphere overlap check, whose result on the radii it takes.
    check_start_overlap(model, scene, radius_warned, diagnostics);
    check_time_step(model, scene, networks, report, diagnostics);
    check_far_from_rest(model, scene, networks, diagnostics);
    check_centre_motion(model, diagnostics);
    check_camera_view(model, diagnostics);
    return report;
}

}  // namespace check
