#include "check/export/summary.hpp"

#include <algorithm>
#include <optional>

#include "check/diagnostics.hpp"
#include "check/verify/name_suffix.hpp"

namespace check {

Extent mass_extent(const Model& model)
{
    Extent extent;
    const NameTable& objects = model.names[Kind::object];
    for (Id id = 0; id < objects.size(); ++id) {
        const Cell& cell = model.masses[id].position;
        if (!objects.defined(id)) {
            continue;
        }
        if (!cell.settled || cell.value.state != State::known) {
            ++extent.unknown;
            continue;
        }
        const Vec3 p = cell.value.v;
        if (!extent.any) {
            extent.low = extent.high = p;
            extent.any = true;
        } else {
            extent.low = {std::min(extent.low.x, p.x), std::min(extent.low.y, p.y), std::min(extent.low.z, p.z)};
            extent.high = {std::max(extent.high.x, p.x), std::max(extent.high.y, p.y), std::max(extent.high.z, p.z)};
        }
    }
    return extent;
}

double Ellipsoid::volume() const
{
    return 4.0 / 3.0 * 3.14159265358979323846 * width * height * depth;
}

namespace {

// A real constant: absent (not defined), or defined and known or not.
struct NamedReal {
    bool defined = false, known = false;
    double value = 0.0;
};

NamedReal real_constant(const Model& model, const std::string& name)
{
    const NameTable& reals = model.names[Kind::constant_real];
    const auto id = reals.find(name);
    if (!id || !reals.defined(*id)) {
        return {};
    }
    const Cell& cell = model.real_constants[*id];
    const bool known = cell.settled && cell.value.state == State::known;
    return {true, known, known ? cell.value.v.x : 0.0};
}

std::string brief_or_unknown(const std::optional<double>& x)
{
    return x ? brief(*x) : std::string("unknown");
}

unsigned long long count(std::uint64_t n)
{
    return static_cast<unsigned long long>(n);
}

}  // namespace

std::vector<Ellipsoid> ellipsoids(const Model& model)
{
    std::vector<Ellipsoid> found;
    for (const std::string& prefix : defined_prefixes(model.names[Kind::constant_real], " width")) {
        const NamedReal width = real_constant(model, prefix + " width"),
                        height = real_constant(model, prefix + " height"),
                        depth = real_constant(model, prefix + " depth");
        if (width.defined && height.defined && depth.defined) {
            found.push_back({prefix, width.value, height.value, depth.value, {width.known, height.known, depth.known}});
        }
    }
    return found;
}

namespace {

std::string verdict(std::uint64_t problems, std::uint64_t warnings)
{
    std::string text = problems == 0 ? "sound" : std::to_string(problems) + (problems == 1 ? " problem" : " problems");
    if (warnings != 0) {
        text += ", " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
    }
    return text;
}

void write_extent(std::FILE* out, const Model& model)
{
    const Extent e = mass_extent(model);
    if (e.unknown != 0) {
        std::fprintf(out, "bounding box: unknown (%llu masses have no known position)\n", count(e.unknown));
    } else if (e.any) {
        std::fprintf(out, "bounding box: x %s .. %s, y %s .. %s, z %s .. %s\n", brief(e.low.x).c_str(),
                     brief(e.high.x).c_str(), brief(e.low.y).c_str(), brief(e.high.y).c_str(), brief(e.low.z).c_str(),
                     brief(e.high.z).c_str());
    } else {
        std::fprintf(out, "bounding box: no masses\n");
    }
}

void write_springs(std::FILE* out, const Model& model, const PhysicsReport& physics)
{
    const LengthStats& s = model.lengths;
    if (s.unknown != 0) {
        std::fprintf(out, "spring rest lengths: unknown (%llu could not be evaluated)\n", count(s.unknown));
    } else if (s.measured != 0) {
        std::fprintf(out, "spring rest lengths: least %s, mean %s, greatest %s\n", brief(s.least).c_str(),
                     brief(s.sum / static_cast<double>(s.measured)).c_str(), brief(s.greatest).c_str());
    } else {
        std::fprintf(out, "spring rest lengths: none measured\n");
    }
    std::fprintf(out, "radius %s, shortest spring %s", brief_or_unknown(physics.radius).c_str(),
                 brief_or_unknown(physics.shortest).c_str());
    if (physics.shortest) {
        std::fprintf(out, ": a radius up to %s fits", brief(*physics.shortest / 2.0).c_str());
    }
    std::fprintf(out, "\n");
}

void write_time_step(std::FILE* out, const PhysicsReport& physics)
{
    const std::optional<double> longest =
        physics.step.known ? std::optional<double>(physics.step.longest_step) : std::nullopt;
    const std::optional<double> margin =
        longest && physics.dt && *physics.dt > 0.0 ? std::optional<double>(*longest / *physics.dt) : std::nullopt;
    std::fprintf(out, "time step: dt %s, longest stable %s, margin %s\n", brief_or_unknown(physics.dt).c_str(),
                 brief_or_unknown(longest).c_str(), brief_or_unknown(margin).c_str());
}

std::string semi_axis(const Ellipsoid& el, int k, double value)
{
    return el.known[k] ? brief(value) : std::string("unknown");
}

}  // namespace

void write_summary(std::FILE* out, const CheckResult& result, const std::string& document_name, std::uint64_t problems,
                   std::uint64_t warnings)
{
    const Model& model = result.model;
    const SurfaceReport& surface = result.surface;
    std::fprintf(out, "%s: %s\n", document_name.c_str(), verdict(problems, warnings).c_str());
    std::fprintf(out, "masses %llu, springs %llu, triangles %llu, vertices %llu\n", count(model.object_count),
                 count(model.connection_count), count(model.triangle_count), count(model.vertex_count));
    std::fprintf(out, "total mass %s\n", brief_or_unknown(result.physics.total_mass).c_str());
    write_extent(out, model);
    write_springs(out, model, result.physics);
    write_time_step(out, result.physics);
    if (surface.placed == model.triangles.size()) {
        std::fprintf(
            out, "surface: area %s, enclosed volume %s\n", brief(surface.area).c_str(), brief(surface.volume).c_str());
    } else {
        std::fprintf(out, "surface: area unknown, enclosed volume unknown (%llu triangles have no known place)\n",
                     count(model.triangles.size() - surface.placed));
    }
    for (const Ellipsoid& el : ellipsoids(model)) {
        std::fprintf(out, "ellipsoid %s: width %s, height %s, depth %s, volume %s\n", quoted(el.prefix).c_str(),
                     semi_axis(el, 0, el.width).c_str(), semi_axis(el, 1, el.height).c_str(),
                     semi_axis(el, 2, el.depth).c_str(), el.all_known() ? brief(el.volume()).c_str() : "unknown");
    }
}

}  // namespace check
