#include "check/verify/verify.hpp"

#include "check/verify/basis.hpp"
#include "check/verify/body_size.hpp"
#include "check/verify/camera_view.hpp"
#include "check/verify/centre_motion.hpp"
#include "check/verify/depend_lines.hpp"
#include "check/verify/orientation.hpp"
#include "check/verify/references.hpp"
#include "check/verify/settings.hpp"
#include "check/verify/sphere_overlap.hpp"
#include "check/verify/spring_network.hpp"
#include "check/verify/topology.hpp"
#include "check/verify/vertex_place.hpp"

namespace check {

namespace {

SurfaceReport verify_surface(const Model& model, const std::vector<std::string>& turned, Diagnostics& diagnostics)
{
    SurfaceReport report;
    report.measured = check_body_size(model, mass_extent(model), diagnostics);
    const Orientation orientation(model, turned);
    Topology topology(model.names[Kind::vertex].size(), model.triangles.size());
    for (std::uint32_t index = 0; index < model.triangles.size(); ++index) {
        const Triangle& triangle = model.triangles[index];
        const Subject subject{SubjectKind::triangle, index};
        const Corners corners = place_corners(model, triangle);
        if (!corners_distinct(triangle, corners, diagnostics, subject)) {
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
    Topology::Findings findings = topology.finish(model);
    report.pieces = findings.pieces;
    for (const Topology::Problem& problem : findings.problems) {
        diagnostics.error(problem.line, problem.message, {SubjectKind::triangle, problem.triangle});
    }
    return report;
}

}  // namespace

SurfaceReport verify_model(const Model& model, Diagnostics& diagnostics)
{
    report_unresolved(model, diagnostics);
    const std::vector<std::string> turned = check_bases(model, diagnostics);
    check_settings(model, diagnostics);
    if (model.triangle_count == 0) {
        diagnostics.error(model.last_line, "the document has no triangles: the body has no surface");
    }
    return verify_surface(model, turned, diagnostics);
}

PhysicsReport verify_physics(const Model& model, Diagnostics& diagnostics)
{
    PhysicsReport report;
    check_sphere_overlap(model, report, diagnostics);
    check_time_step(model, report, diagnostics);
    check_centre_motion(model, diagnostics);
    check_camera_view(model, diagnostics);
    return report;
}

}  // namespace check
