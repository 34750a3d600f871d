/*
 * Draws the triangulated surface as an SVG picture seen from the document's camera. Each triangle
 * is placed, projected in perspective and dropped if a corner has no place, lies at or behind the
 * camera, or the triangle faces away; the rest are kept as flat polygons with a depth and a shade.
 * Sorting them from far to near lets nearer polygons paint over farther ones. The scale depends on
 * the largest projected coordinate, so the polygons can be written only after the whole surface
 * has been projected.
 */
#include "check/svg_export.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "check/surface.hpp"

namespace check {

namespace {

// A vector without a positive length gives the zero vector instead of a division by zero;
// write_svg tests for that result.
Vec3 unit(Vec3 v)
{
    double n = std::sqrt(dot(v, v));
    return n > 0.0 ? (1.0 / n) * v : Vec3{};
}

// Gives null for a negative index, one past the end or a value that is not known, so the caller
// keeps its default.
const Value* result(const Document& doc, std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= doc.results.size()) {
        return nullptr;
    }
    const Value& v = doc.results[static_cast<std::size_t>(index)];
    return v.state == State::known ? &v : nullptr;
}

// Works byte by byte, so a character that takes two bytes in UTF-8 comes out as two question
// marks.
std::string escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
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

struct Face {
    double depth;
    double shade;
    double x[3], y[3];
};

}  // namespace

void write_svg(std::ostream& out, const Document& doc)
{
    // The camera, with the generator's own view as the fallback.
    Vec3 eye{0.0, 0.0, 10.0}, target{0.0, 0.0, 0.0};
    double width = 300.0, height = 300.0;
    if (const Value* v = result(doc, doc.camera.mount)) {
        eye = v->v;
    }
    if (const Value* v = result(doc, doc.camera.lookat)) {
        target = v->v;
    }
    // A size outside 1 to 10000 leaves the default in place, and so does a NaN, which fails both
    // comparisons.
    if (const Value* v = result(doc, doc.camera.window[0]); (v != nullptr) && v->v.x >= 1.0 && v->v.x <= 10000.0) {
        width = v->v.x;
    }
    if (const Value* v = result(doc, doc.camera.window[1]); (v != nullptr) && v->v.x >= 1.0 && v->v.x <= 10000.0) {
        height = v->v.x;
    }

    Vec3 forward = unit(target - eye);
    // The eye and the target coincide, so there is no direction to take; look down the negative z
    // axis.
    if (dot(forward, forward) == 0.0) {
        forward = {0.0, 0.0, -1.0};
    }
    Vec3 up_hint{0.0, 1.0, 0.0};
    // Looking almost straight along y would make the cross product below nearly zero and lose the
    // right vector, so z serves as the hint there.
    if (std::fabs(dot(forward, up_hint)) > 0.999) {
        up_hint = {0.0, 0.0, 1.0};
    }
    const Vec3 right = unit(cross(forward, up_hint));
    // Both factors are unit vectors at right angles, so the product already has length one.
    const Vec3 up = cross(right, forward);

    std::vector<Face> faces;
    double reach = 0.0;  // largest projected distance from the picture centre
    for (const Triangle& tri : doc.triangles) {
        Vec3 p[3];
        bool ok = true;
        for (int k = 0; k < 3 && ok; ++k) {
            VertexPlace place = place_vertex(doc, tri.vertex[k]);
            ok = place.placed;
            p[k] = place.point;
        }
        if (!ok) {
            continue;
        }
        Face f{};
        double depth = 0.0;
        for (int k = 0; k < 3 && ok; ++k) {
            const Vec3 d = p[k] - eye;
            const double z = dot(d, forward);
            // Written as a negation so that a NaN is turned away too. It also keeps the divisions
            // below away from zero.
            if (!(z > 1e-9)) {
                ok = false;  // at or behind the camera
                break;
            }
            f.x[k] = dot(d, right) / z;
            f.y[k] = dot(d, up) / z;
            depth += z;
            // Taken before the facing test, so triangles on the far side count towards the scale
            // as well.
            reach = std::max({reach, std::fabs(f.x[k]), std::fabs(f.y[k])});
        }
        if (!ok) {
            continue;
        }
        const Vec3 n = unit(cross(p[1] - p[0], p[2] - p[0]));
        const Vec3 middle = (1.0 / 3.0) * (p[0] + p[1] + p[2]);
        const double facing = dot(n, unit(eye - middle));
        // The facing is the cosine of the angle between the normal and the direction to the eye,
        // positive when the corners run counterclockwise as seen from there. A triangle without
        // area has a zero normal and is dropped here too.
        if (!(facing > 0.0)) {
            continue;  // the far side
        }
        f.depth = depth / 3.0;
        f.shade = facing;
        faces.push_back(f);
    }
    // The order goes by the mean depth of the three corners, farthest first.
    std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.depth > b.depth; });

    // The farthest coordinate lands at 45% of the shorter side from the centre. With a 300 by 300
    // window and a reach of 0.5 the scale is 270, so x = 0.5 is drawn at 150 + 135 = 285. A reach
    // of zero would divide by zero.
    const double scale = reach > 0.0 ? 0.45 * std::min(width, height) / reach : 1.0;
    char text[256];
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    std::snprintf(text, sizeof text,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" height=\"%g\" "
                  "viewBox=\"0 0 %g %g\">\n",
                  width, height, width, height);
    out << text;
    out << "<title>" << escape(doc.first_template_name) << " seen by ellipsoid-check</title>\n";
    out << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    out << "<g stroke=\"#1b2a3a\" stroke-width=\"0.6\" stroke-linejoin=\"round\">\n";
    for (const Face& f : faces) {
        // Light runs from 0.25 to 1, which keeps red within 62 to 130, green within 77 to 190 and
        // blue within 100 to 250, so each fits the two hex digits of the fill.
        const double light = 0.25 + 0.75 * f.shade;
        const int r = static_cast<int>(90.0 * light + 40.0);
        const int g = static_cast<int>(150.0 * light + 40.0);
        const int b = static_cast<int>(200.0 * light + 50.0);
        // SVG's y axis points down, so the projected y is subtracted from the centre.
        std::snprintf(text, sizeof text, "<polygon points=\"%.2f,%.2f %.2f,%.2f %.2f,%.2f\" fill=\"#%02x%02x%02x\"/>\n",
                      width / 2 + scale * f.x[0], height / 2 - scale * f.y[0], width / 2 + scale * f.x[1],
                      height / 2 - scale * f.y[1], width / 2 + scale * f.x[2], height / 2 - scale * f.y[2], r, g, b);
        out << text;
    }
    out << "</g>\n</svg>\n";
}

}  // namespace check
