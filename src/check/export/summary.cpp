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
        if (!objects.defined(id) || !cell.settled || cell.value.state != State::known) {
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

std::optional<double> real_constant(const Model& model, const std::string& name)
{
    const NameTable& reals = model.names[Kind::constant_real];
    const auto id = reals.find(name);
    if (!id || !reals.defined(*id)) {
        return std::nullopt;
    }
    const Cell& cell = model.real_constants[*id];
    if (!cell.settled || cell.value.state != State::known) {
        return std::nullopt;
    }
    return cell.value.v.x;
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
        const auto width = real_constant(model, prefix + " width"), height = real_constant(model, prefix + " height"),
                   depth = real_constant(model, prefix + " depth");
        if (width && height && depth) {
            found.push_back({prefix, *width, *height, *depth});
        }
    }
    return found;
}

void write_summary(std::FILE* out, const Model& model, const SurfaceReport& surface, const std::string& document_name,
                   std::uint64_t problems)
{
    const std::string verdict =
        problems == 0 ? "sound" : std::to_string(problems) + (problems == 1 ? " problem" : " problems");
    std::fprintf(out, "%s: %s\n", document_name.c_str(), verdict.c_str());
    std::fprintf(out, "masses %llu, springs %llu, triangles %llu, vertices %llu\n", count(model.object_count),
                 count(model.connection_count), count(model.triangle_count), count(model.vertex_count));
    const Extent e = mass_extent(model);
    if (e.any) {
        std::fprintf(out, "bounding box: x %s .. %s, y %s .. %s, z %s .. %s\n", brief(e.low.x).c_str(),
                     brief(e.high.x).c_str(), brief(e.low.y).c_str(), brief(e.high.y).c_str(), brief(e.low.z).c_str(),
                     brief(e.high.z).c_str());
    } else {
        std::fprintf(out, "bounding box: no mass has a known position\n");
    }
    const LengthStats& s = model.lengths;
    if (s.measured != 0) {
        std::fprintf(out, "spring rest lengths: least %s, mean %s, greatest %s\n", brief(s.least).c_str(),
                     brief(s.sum / static_cast<double>(s.measured)).c_str(), brief(s.greatest).c_str());
    } else {
        std::fprintf(out, "spring rest lengths: none measured\n");
    }
    std::fprintf(
        out, "surface: area %s, enclosed volume %s\n", brief(surface.area).c_str(), brief(surface.volume).c_str());
    for (const Ellipsoid& el : ellipsoids(model)) {
        std::fprintf(out, "ellipsoid %s: width %s, height %s, depth %s, volume %s\n", quoted(el.prefix).c_str(),
                     brief(el.width).c_str(), brief(el.height).c_str(), brief(el.depth).c_str(),
                     brief(el.volume()).c_str());
    }
}

}  // namespace check
