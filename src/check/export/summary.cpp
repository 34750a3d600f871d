#include "check/export/summary.hpp"

#include <cmath>
#include <optional>

#include "check/diagnostics.hpp"
#include "check/verify/name_suffix.hpp"

namespace check {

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

// A number written briefly: up to six significant digits, no trailing zeros.
std::string brief(double x)
{
    if (x == 0.0) {
        x = 0.0;  // no "-0"
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", x);
    return text;
}

// The volume, unless its product overflows or underflows the semi-axes.
std::string volume_text(const Ellipsoid& el)
{
    const double volume = el.volume();
    const bool lost = volume == 0.0 && el.width != 0.0 && el.height != 0.0 && el.depth != 0.0;
    return std::isfinite(volume) && !lost ? brief(volume) : "out of range";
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
    if (surface.measured) {
        std::fprintf(
            out, "surface: area %s, enclosed volume %s\n", brief(surface.area).c_str(), brief(surface.volume).c_str());
    } else {
        std::fprintf(out, "surface: not measured, the body's size is out of range\n");
    }
    for (const Ellipsoid& el : ellipsoids(model)) {
        std::fprintf(out, "ellipsoid %s: width %s, height %s, depth %s, volume %s\n", quoted(el.prefix).c_str(),
                     brief(el.width).c_str(), brief(el.height).c_str(), brief(el.depth).c_str(),
                     volume_text(el).c_str());
    }
}

}  // namespace check
