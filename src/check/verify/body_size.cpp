#include "check/verify/body_size.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace check {

namespace {

struct SizeSource {
    std::string what;  // "constant real "P width" is 1e+150", or empty
    Line line = 0;
    double distance = 1.0;  // from the body's size, in powers of ten; only nearer ones count
};

// Keeps the candidate in `best` if it is nearer to the size than what is there. The size must be
// positive and finite, which check_body_size sees to.
void consider(SizeSource& best, double value, double size, Kind kind, const std::string& name, const Cell& cell)
{
    // Zero has no logarithm, and an infinity or NaN has no usable distance.
    if (value == 0.0 || !std::isfinite(value)) {
        return;
    }
    // Subtracting logarithms avoids a ratio that could overflow. For a size of 2e150 the value
    // 1e150 is 0.3 away and counts; 1e149 is 1.3 away and does not.
    const double distance = std::fabs(std::log10(std::fabs(value)) - std::log10(size));
    // The strict comparison keeps the first of equally near constants, and real constants are
    // tried before vectors.
    if (distance < best.distance) {
        best = {std::string(kind_name(kind)) + " " + quoted(name) + " is " + brief(value), cell.line, distance};
    }
}

// The constant whose magnitude is nearest the body's size, within a
// factor of ten: the value that sets it.
SizeSource constant_setting(const Model& model, double size)
{
    SizeSource best;
    const NameTable& reals = model.names[Kind::constant_real];
    for (Id id = 0; id < reals.size(); ++id) {
        const Cell& cell = model.real_constants[id];
        if (reals.defined(id) && cell.known()) {
            consider(best, cell.value.v.x, size, Kind::constant_real, reals.name(id), cell);
        }
    }
    const NameTable& vectors = model.names[Kind::constant_vector];
    for (Id id = 0; id < vectors.size(); ++id) {
        const Cell& cell = model.vector_constants[id];
        if (vectors.defined(id) && cell.known()) {
            // The size is a length along one axis, so each component is compared by itself rather
            // than the vector's length.
            for (const double component : {cell.value.v.x, cell.value.v.y, cell.value.v.z}) {
                consider(best, component, size, Kind::constant_vector, vectors.name(id), cell);
            }
        }
    }
    return best;
}

// The mass farthest out along any axis.
SizeSource outermost_mass(const Model& model)
{
    // Here `distance` holds the reach itself and the larger one wins. Starting at -1 lets a mass
    // at the origin, with reach 0, be chosen.
    SizeSource best{"", 0, -1.0};
    const NameTable& objects = model.names[Kind::object];
    for (Id id = 0; id < objects.size(); ++id) {
        const Mass& mass = model.masses[id];
        if (!objects.defined(id) || !mass.known()) {
            continue;
        }
        const Vec3 p = mass.position;
        const double reach = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
        if (reach > best.distance) {
            best = {"object " + quoted(objects.name(id)) + " is at " + brief(reach), mass.line, reach};
        }
    }
    return best;
}

// The bounding box of each body's masses whose positions are known.
std::vector<Extent> body_extents(const Model& model, const SceneBodies& scene)
{
    std::vector<Extent> extents(scene.bodies.size());
    const NameTable& objects = model.names[Kind::object];
    for (Id id = 0; id < objects.size() && id < scene.of_mass.size(); ++id) {
        const Mass& mass = model.masses[id];
        if (!objects.defined(id) || !mass.known() || scene.of_mass[id] == SceneBodies::none) {
            continue;
        }
        extents[scene.of_mass[id]].take(mass.position);
    }
    return extents;
}

// The least figure of six digits that is not below x.
std::string brief_at_least(double x)
{
    std::string text = brief(x);
    if (std::strtod(text.c_str(), nullptr) < x) {
        text = brief(x * (1.0 + 1e-5));
    }
    return text;
}

}  // namespace

bool check_body_proportions(const Model& model, const SceneBodies& scene, const std::function<bool()>& any_flat,
                            Diagnostics& diagnostics)
{
    for (const Extent& extent : body_extents(model, scene)) {
        if (!extent.any) {
            continue;
        }
        std::array<double, 3> spans = {
            extent.high.x - extent.low.x, extent.high.y - extent.low.y, extent.high.z - extent.low.z};
        std::sort(spans.begin(), spans.end());
        const double thinnest = spans[0], middle = spans[1], longest = spans[2];
        // A flat body (a span of zero) has no proportion to blame.
        if (!(thinnest > 0.0) || !std::isfinite(longest) || thinnest >= longest * thinnest_proportion || !any_flat()) {
            continue;
        }
        // The span out of proportion is the one farther from the middle one.
        const bool long_one = std::log10(longest / middle) >= std::log10(middle / thinnest);
        SizeSource source = constant_setting(model, long_one ? longest : thinnest);
        if (source.what.empty()) {
            source = outermost_mass(model);
        }
        // The advice moves the span out of proportion.
        const std::string keep = long_one ? "at most " + brief_at_most(thinnest / thinnest_proportion) + " long"
                                          : "at least " + brief_at_least(longest * thinnest_proportion) + " thick";
        diagnostics.report<Diag::body_too_thin>(source.line, source.what, brief(longest), brief(thinnest), keep);
        return false;
    }
    return true;
}

Extent mass_extent(const Model& model)
{
    Extent extent;
    const NameTable& objects = model.names[Kind::object];
    for (Id id = 0; id < objects.size(); ++id) {
        const Mass& mass = model.masses[id];
        if (!objects.defined(id)) {
            continue;
        }
        if (!mass.known()) {
            ++extent.unknown;
            continue;
        }
        extent.take(mass.position);
    }
    return extent;
}

bool check_body_size(const Model& model, const Extent& extent, Diagnostics& diagnostics)
{
    if (!extent.any) {
        return true;
    }
    // A span that overflows its subtraction is too large as well.
    const Vec3 span = extent.high - extent.low;
    const double size = std::max({span.x, span.y, span.z});
    // Negated so that a NaN counts as too large, along with an infinity.
    const bool too_large = !(size <= largest_body_size);
    // A size of exactly zero, as with a single mass, is not reported as too small.
    if (!too_large && (size == 0.0 || size >= smallest_body_size)) {
        return true;
    }
    // An infinite span has no finite logarithm, so the largest double stands in for it and
    // constants near 1e308 can still match.
    SizeSource source = constant_setting(model, std::isfinite(size) ? size : std::numeric_limits<double>::max());
    if (source.what.empty()) {
        source = outermost_mass(model);
    }
    const std::string across = std::isfinite(size) ? brief(size) : "more than 1.8e+308";
    if (too_large) {
        diagnostics.report<Diag::body_too_large>(source.line, source.what, across, brief(largest_body_size));
    } else {
        diagnostics.report<Diag::body_too_small>(source.line, source.what, across, brief(smallest_body_size));
    }
    return false;
}

}  // namespace check
