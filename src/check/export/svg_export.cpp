/*
 * Draws the surface as a flat-shaded SVG picture from the model's camera. camera_view fixes the
 * eye and the axes, project turns each placed triangle into picture coordinates, and visible_faces
 * keeps those facing the camera and sorts them by depth. write_svg then scales and paints them.
 * The scale depends on the farthest corner met while projecting, so no polygon can be written
 * before every triangle has been through project.
 */
#include "check/export/svg_export.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "check/verify/vertex_place.hpp"

namespace check {

namespace {

// A vector of no length gives the zero vector instead of a division by zero; camera_view and
// project both rely on that.
Vec3 unit(Vec3 v)
{
    const double n = std::sqrt(dot(v, v));
    return n > 0.0 ? (1.0 / n) * v : Vec3{};
}

// The pointer leads into the cell itself, so it must not outlive the cell.
const Value* known(const Cell& cell)
{
    return cell.known() ? &cell.value : nullptr;
}

// A window side the picture can take: between 1 and 10000.
double side(const Cell& cell, double fallback)
{
    const Value* v = known(cell);
    // A NaN fails both comparisons and so takes the fallback too.
    return v != nullptr && v->v.x >= 1.0 && v->v.x <= 10000.0 ? v->v.x : fallback;
}

// Works byte by byte, so a character of two bytes in UTF-8 becomes two question marks.
std::string escape(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // Only printable ASCII goes into the XML text.
            out += (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) ? '?' : c;
        }
    }
    return out;
}

// The camera: where it stands, the picture's axes, and its size.
struct View {
    Vec3 eye, forward, right, up;
    double width, height;
};

View camera_view(const Camera& camera)
{
    View view{};
    const CameraDefaults& d = camera_defaults;
    view.eye = {d.mount[0], d.mount[1], d.mount[2]};
    Vec3 target{d.lookat[0], d.lookat[1], d.lookat[2]};
    if (const Value* v = known(camera.mount)) {
        view.eye = v->v;
    }
    if (const Value* v = known(camera.lookat)) {
        target = v->v;
    }
    view.width = side(camera.window[0], d.window[0]);
    view.height = side(camera.window[1], d.window[1]);
    view.forward = unit(target - view.eye);
    // The direction is zero when the camera stands on the point it looks at; it then looks along
    // -z.
    if (dot(view.forward, view.forward) == 0.0) {
        view.forward = {0.0, 0.0, -1.0};
    }
    Vec3 up_hint{0.0, 1.0, 0.0};
    // Looking within about 2.6 degrees of straight up or down, the cross product with the y axis
    // would be close to zero and leave no usable right. The z axis takes its place.
    if (std::fabs(dot(view.forward, up_hint)) > 0.999) {
        up_hint = {0.0, 0.0, 1.0};
    }
    view.right = unit(cross(view.forward, up_hint));
    // Needs no unit(): right and forward are already of length one and at right angles.
    view.up = cross(view.right, view.forward);
    return view;
}

struct Face {
    double depth;
    double shade;
    double x[3], y[3];
};

// A triangle as the camera sees it, when all of it is in front of the
// camera and it faces the camera. `reach` grows to the farthest corner
// from the picture's centre of every triangle tried, up to a corner behind
// the camera.
bool project(const View& view, const Vec3 (&p)[3], Face& face, double& reach)
{
    double depth = 0.0;
    for (int k = 0; k < 3; ++k) {
        const Vec3 d = p[k] - view.eye;
        const double z = dot(d, view.forward);
        // Written as a negation so that a NaN depth is turned away as well. It also guards the
        // divisions below.
        if (!(z > 1e-9)) {
            return false;  // at or behind the camera
        }
        // Perspective: a corner 1 to the right and 4 ahead lands at 0.25, one 8 ahead at 0.125.
        face.x[k] = dot(d, view.right) / z;
        face.y[k] = dot(d, view.up) / z;
        depth += z;
        // Taken before the facing test, so the far side counts towards the scale as well.
        reach = std::max({reach, std::fabs(face.x[k]), std::fabs(face.y[k])});
    }
    // The normal follows the order of the corners, so a triangle faces the camera when they run
    // counterclockwise as seen from there. One with no area has a zero normal and is dropped
    // below.
    const Vec3 n = unit(cross(p[1] - p[0], p[2] - p[0]));
    const Vec3 middle = (1.0 / 3.0) * (p[0] + p[1] + p[2]);
    const double facing = dot(n, unit(view.eye - middle));
    if (!(facing > 0.0)) {
        return false;  // the far side
    }
    face.depth = depth / 3.0;
    // The cosine between normal and line of sight: 1 seen head-on, near 0 seen edge-on.
    face.shade = facing;
    return true;
}

// The faces turned to the camera, far to near.
std::vector<Face> visible_faces(const Model& model, const View& view, double& reach)
{
    std::vector<Face> faces;
    for (const Triangle& triangle : model.triangles) {
        const Corners corners = place_corners(model, triangle);
        if (!corners.placed) {
            continue;
        }
        const Vec3 p[3] = {corners.at[0].point, corners.at[1].point, corners.at[2].point};
        Face face{};
        if (project(view, p, face, reach)) {
            faces.push_back(face);
        }
    }
    // SVG paints later shapes over earlier ones, so this order is what hides the faces behind.
    // Each face counts with the mean depth of its corners.
    std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.depth > b.depth; });
    return faces;
}

}  // namespace

void write_svg(std::ostream& out, const Model& model)
{
    const View view = camera_view(model.camera);
    double reach = 0.0;  // largest projected distance from the picture centre
    const std::vector<Face> faces = visible_faces(model, view, reach);
    const double width = view.width, height = view.height;
    // Puts the farthest corner at 45% of the shorter side from the centre. With 800 by 600 and a
    // reach of 0.5, the scale is 540 and that corner lies 270 from the centre, inside the half
    // height of 300. With no reach there is nothing to fit, and 1 avoids the division by zero.
    const double scale = reach > 0.0 ? 0.45 * std::min(width, height) / reach : 1.0;
    char text[256];
    out << svg_heading;
    std::snprintf(text, sizeof text,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" height=\"%g\" "
                  "viewBox=\"0 0 %g %g\">\n",
                  width, height, width, height);
    out << text;
    out << "<title>" << escape(model.first_template_name) << " seen by ellipsoid-check</title>\n";
    out << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    out << "<g stroke=\"#1b2a3a\" stroke-width=\"0.6\" stroke-linejoin=\"round\">\n";
    for (const Face& f : faces) {
        // Light runs from 0.25 to 1, so red stays within 62 to 130, green within 77 to 190 and
        // blue within 100 to 250: each fits the two hex digits of the fill.
        const double light = 0.25 + 0.75 * f.shade;
        const int r = static_cast<int>(90.0 * light + 40.0);
        const int g = static_cast<int>(150.0 * light + 40.0);
        const int b = static_cast<int>(200.0 * light + 50.0);
        // y is subtracted because SVG counts it downwards, while the view's up points upwards.
        std::snprintf(text, sizeof text, "<polygon points=\"%.2f,%.2f %.2f,%.2f %.2f,%.2f\" fill=\"#%02x%02x%02x\"/>\n",
                      width / 2 + scale * f.x[0], height / 2 - scale * f.y[0], width / 2 + scale * f.x[1],
                      height / 2 - scale * f.y[1], width / 2 + scale * f.x[2], height / 2 - scale * f.y[2], r, g, b);
        out << text;
    }
    out << "</g>\n</svg>\n";
}

}  // namespace check
