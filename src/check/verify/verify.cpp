#include "check/verify/verify.hpp"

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
#include "check/verify/topology.hpp"
#include "check/verify/vertex_place.hpp"

namespace check {

namespace {

// A triangle's corners stand on one body: the surface of each body is
// closed and oriented on its own.
bool corners_on_one_body(const Model& model, const SceneBodies& scene, const Triangle& triangle,
                         Diagnostics& diagnostics, Subject subject)
{
    const std::uint32_t first = scene.of_corner(triangle, 0);
    for (int k = 1; k < 3; ++k) {
        const std::uint32_t other = scene.of_corner(triangle, k);
        if (first != SceneBodies::none && other != SceneBodies::none && other != first) {
            diagnostics.report<Diag::triangle_joins_bodies>(subject, triangle.line, quoted(scene.bodies[first].name),
                                                            quoted(scene.bodies[other].name),
                                                            quoted(model.names[Kind::vertex].name(triangle.vertex[k])));
            return false;
        }
    }
    return true;
}

SurfaceReport verify_surface(const Model& model, const std::vector<std::string>& turned, Diagnostics& diagnostics)
{
    SurfaceReport report;
    report.measured = check_body_size(model, mass_extent(model), diagnostics);
    const SceneBodies scene = scene_bodies(model);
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
    Topology topology(model.names[Kind::vertex].size(), model.triangles.size());
    for (std::uint32_t index = 0; index < model.triangles.size(); ++index) {
        const Triangle& triangle = model.triangles[index];
        const Subject subject{SubjectKind::triangle, index};
        const Corners corners = place_corners(model, triangle);
        if (!corners_distinct(triangle, corners, diagnostics, subject) ||
            !corners_on_one_body(model, scene, triangle, diagnostics, subject)) {
            continue;
        }
        if (corners.resolved) {
            check_depend_lines(model, triangle, corners, diagnostics, subject);
        }
        topology.add(triangle, index);
        if (corners.placed && report.measured) {
            orientation.measure(triangle, corners, report, diagnostics, subject);
        }
    }
    Topology::Findings findings = topology.finish(model, scene);
    report.pieces = findings.pieces;
    for (const Topology::Problem& problem : findings.problems) {
        diagnostics.emit(problem.id, problem.line, problem.message, {SubjectKind::triangle, problem.triangle});
    }
    report.bodies = scene.bodies;
    return report;
}

}  // namespace

SurfaceReport verify_model(const Model& model, Diagnostics& diagnostics)
{
    report_unresolved(model, diagnostics);
    report_missing_template_fields(model, diagnostics);
    const std::vector<std::string> turned = check_bases(model, diagnostics);
    check_settings(model, diagnostics);
    if (model.triangle_count == 0) {
        diagnostics.report<Diag::no_triangles>(model.last_line);
    }
    return verify_surface(model, turned, diagnostics);
}

PhysicsReport verify_physics(const Model& model, Diagnostics& diagnostics, StepAhead* ahead)
{
    PhysicsReport report;
    check_sphere_overlap(model, report, diagnostics);
    check_time_step(model, report, diagnostics, ahead);
    check_centre_motion(model, diagnostics);
    check_camera_view(model, diagnostics);
    return report;
}

}  // namespace check
