/*
 * Searches for one placed triangle that stands wholly in front of the camera and warns if there
 * are placed triangles but none does. The first such triangle ends the search, and a body without
 * placed triangles draws no warning.
 */
#include "check/verify/camera_view.hpp"

#include "check/verify/vertex_place.hpp"

#include <algorithm>
#include <array>

namespace check {

namespace {

// The fallback also applies to a cell that was given but whose value is not known.
Vec3 point_or(const Cell& cell, const double (&fallback)[3])
{
    return cell.known() ? cell.value.v : Vec3{fallback[0], fallback[1], fallback[2]};
}

}  // namespace

void check_camera_view(const Model& model, Diagnostics& diagnostics)
{
    const Camera& camera = model.camera;
    const Vec3 eye = point_or(camera.mount, camera_defaults.mount);
    // Left unnormalised, since just the sign of the dot products matters.
    const Vec3 forward = point_or(camera.lookat, camera_defaults.lookat) - eye;
    if (dot(forward, forward) == 0.0) {
        return;  // reported where the mount or lookat point is given
    }
    bool any_placed = false;
    for (const std::array<Id, 3>& vertices : model.corners) {
        Triangle triangle;
        std::copy(vertices.begin(), vertices.end(), triangle.vertex);
        const Corners corners = place_corners(model, triangle);
        if (!corners.placed) {
            continue;
        }
        any_placed = true;
        bool in_front = true;
        for (const VertexPlace& corner : corners.at) {
            // A corner exactly in the camera's plane gives zero and does not count as in front.
            in_front = in_front && dot(corner.point - eye, forward) > 0.0;
        }
        if (in_front) {
            return;
        }
    }
    if (any_placed) {
        // The warning goes to the mount's line, else the camera's, else the last line of the
        // document.
        const Line line = camera.mount.line != 0 ? camera.mount.line : camera.line;
        diagnostics.report<Diag::camera_sees_nothing>(line != 0 ? line : model.last_line);
    }
}

}  // namespace check
