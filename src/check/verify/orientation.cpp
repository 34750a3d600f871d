/*
 * Measures triangles and decides which way they face. The constructor prepares what the
 * measurements share: a flag for each body already told to be turned and, unless the centres are
 * all placed, a mean corner per body. `measure` then chooses a centre, leaves the geometry to
 * `measure_corners`, adds to the report and raises at most one diagnostic. The model and the scene
 * are held by pointer, so both must outlive the object.
 */
#include "check/verify/orientation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace check {

namespace {

// True when every variable vector that follows an object names a centre
// whose position is known: then no triangle needs a centre of its body's.
bool every_centre_placed(const Model& model)
{
    const NameTable& vectors = model.names[Kind::variable_vector];
    const NameTable& objects = model.names[Kind::object];
    for (Id id = 0; id < vectors.size(); ++id) {
        const VariableVector& v = model.variable_vectors[id];
        if (!vectors.defined(id) || v.follows == no_id) {
            continue;
        }
        if (v.centre == no_id || !objects.defined(v.centre) || known_position(model, v.centre) == nullptr) {
            return false;
        }
    }
    return true;
}

}  // namespace

Orientation::Orientation(const Model& model, const SceneBodies& scene, const std::vector<std::string>& turned_prefixes)
    : model_(&model), scene_(&scene), mean_corner_(scene.bodies.size() + 1), turned_(model.names.bodies.size(), false)
{
    for (const std::string& prefix : turned_prefixes) {
        if (const auto body = model.names.bodies.find(prefix)) {
            turned_[*body] = true;
        }
    }
    if (every_centre_placed(model)) {
        return;  // the mean corners, the fallback centres, are never asked for
    }
    std::vector<std::uint64_t> count(mean_corner_.size(), 0);
    for (std::size_t t = 0; t < model.corners.size(); ++t) {
        // `none` is the largest 32-bit value, so the minimum sends a triangle of no body to the
        // extra last slot: with 3 bodies, slot 3.
        const std::size_t body = std::min<std::size_t>(scene.of_triangle[t], scene.bodies.size());
        // A vertex counts once for each triangle that uses it, so the mean leans towards corners
        // shared by many.
        for (const Id vertex : model.corners[t]) {
            const VertexPlace place = place_vertex(model, vertex);
            if (place.placed) {
                mean_corner_[body] = mean_corner_[body] + place.point;
                ++count[body];
            }
        }
    }
    for (std::size_t body = 0; body < mean_corner_.size(); ++body) {
        if (count[body] != 0) {
            mean_corner_[body] = (1.0 / static_cast<double>(count[body])) * mean_corner_[body];
        }
    }
}

bool Orientation::turned(Id mass) const
{
    const NameTable& objects = model_->names[Kind::object];
    return mass != no_id && objects.form(mass) != Form::general && turned_[objects.body(mass)];
}

Orientation::Measure Orientation::measure_corners(const Corners& corners, Vec3 centre)
{
    Measure m;
    const Vec3 a = corners.at[0].point, b = corners.at[1].point, c = corners.at[2].point;
    // The cross product is twice the area long and points to the side from which a, b, c run
    // counterclockwise.
    const Vec3 normal = cross(b - a, c - a);
    const double twice_area = std::sqrt(dot(normal, normal));
    const double longest = std::max({dot(b - a, b - a), dot(c - b, c - b), dot(a - c, a - c)});
    m.area = 0.5 * twice_area;
    // The signed volume of the tetrahedron from the origin to the triangle; over a closed surface
    // these sum to the enclosed volume, wherever the origin lies.
    m.volume = dot(a, cross(b, c)) / 6.0;
    // Both sides are squared lengths, so the test does not depend on the scene's scale. Written
    // with a negation, it also takes a NaN area as degenerate.
    if (!(twice_area > 1e-12 * longest) || longest == 0.0) {
        m.degenerate = true;
        return m;
    }
    const Vec3 middle = (1.0 / 3.0) * (a + b + c);
    // A centre in the triangle's own plane gives zero, which counts as clockwise.
    m.clockwise = !(dot(normal, middle - centre) > 0.0);
    return m;
}

void Orientation::measure(const Triangle& triangle, const Corners& corners, SurfaceReport& report,
                          Diagnostics& diagnostics, Subject subject) const
{
    ++report.placed;
    // The subject's index must be the triangle's index in the model, since it picks the body here.
    Vec3 centre = mean_corner_[std::min<std::size_t>(scene_->of_triangle[subject.index], scene_->bodies.size())];
    if (corners.at[0].centre != no_id) {
        if (const Vec3* known = known_position(*model_, corners.at[0].centre)) {
            centre = *known;
        }
    }
    const Measure m = measure_corners(corners, centre);
    report.area += m.area;
    report.volume += m.volume;
    if (m.degenerate) {
        diagnostics.report<Diag::triangle_degenerate>(subject, triangle.line);
        return;
    }
    if (m.clockwise && !turned(corners.at[0].mass)) {
        diagnostics.report<Diag::triangle_clockwise>(subject, triangle.line);
    }
}

}  // namespace check
