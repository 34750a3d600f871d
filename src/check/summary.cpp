/*
 * Reduces a finished Document to a few figures and prints them as a short text report.
 * write_summary drives it: counts and spring lengths come straight from the document, the bounding
 * box from mass_extent, and the ellipsoids from a search of the real constants by name. Surface
 * area and volume are not worked out here but arrive in the SurfaceReport, so the surface check
 * has to run first. Nothing here changes the document.
 */
#include "check/summary.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace check {

// Returns with any still false when no mass qualifies; low and high then describe no box, so
// callers must test any first.
Extent mass_extent(const Document& doc)
{
    Extent e;
    const NameTable& objects = doc.table(Kind::object);
    for (std::uint32_t id = 0; id < objects.size(); ++id) {
        // Object ids index positions directly, so it needs an entry for each name in the table,
        // even one that was referred to but never defined.
        const Cell& c = doc.positions[id];
        if (!objects.defined(id) || !c.done || c.value.state != State::known) {
            continue;
        }
        const Vec3 p = c.value.v;
        // The first known point seeds both corners. Starting from zero would pull the origin into
        // the box: a lone mass at (5, 5, 5) would span 0 to 5.
        if (!e.any) {
            e.low = e.high = p;
            e.any = true;
        } else {
            e.low = {std::min(e.low.x, p.x), std::min(e.low.y, p.y), std::min(e.low.z, p.z)};
            e.high = {std::max(e.high.x, p.x), std::max(e.high.y, p.y), std::max(e.high.z, p.z)};
        }
    }
    return e;
}

// The three sizes enter the formula as semi-axes: 1, 2 and 3 give about 25.13.
double Ellipsoid::volume() const
{
    return 4.0 / 3.0 * 3.14159265358979323846 * width * height * depth;
}

namespace {

// Leaves out untouched on failure, whether the name is unknown, only referred to, or has no known
// value.
bool real_constant(const Document& doc, const std::string& name, double& out)
{
    auto id = doc.table(Kind::constant_real).find(name);
    if (!id || !doc.table(Kind::constant_real).defined(*id)) {
        return false;
    }
    const Cell& c = doc.real_constants[*id];
    if (!c.done || c.value.state != State::known) {
        return false;
    }
    // A real is held in the x component of the value's vector.
    out = c.value.v.x;
    return true;
}

// Prints a number briefly: up to six significant digits, no trailing zeros.
std::string num(double x)
{
    if (x == 0.0) {
        x = 0.0;  // no "-0"
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", x);
    return text;
}

}  // namespace

// Takes each defined real whose name ends in " width" and looks up its two siblings: "eye width"
// gives the prefix "eye", then "eye height" and "eye depth". Results follow the order of ids in
// the table.
std::vector<Ellipsoid> ellipsoids(const Document& doc)
{
    std::vector<Ellipsoid> found;
    const NameTable& reals = doc.table(Kind::constant_real);
    const std::string suffix = " width";
    for (std::uint32_t id = 0; id < reals.size(); ++id) {
        std::string_view name = reals.name(id);
        // The length test must come before the substr: for a shorter name the unsigned subtraction
        // would wrap and substr would throw.
        if (!reals.defined(id) || name.size() < suffix.size() || name.substr(name.size() - suffix.size()) != suffix) {
            continue;
        }
        Ellipsoid e;
        e.prefix = std::string(name.substr(0, name.size() - suffix.size()));
        // An ellipsoid with a missing or unknown size is dropped silently, since this is a summary
        // and not a check.
        if (real_constant(doc, std::string(name), e.width) && real_constant(doc, e.prefix + " height", e.height) &&
            real_constant(doc, e.prefix + " depth", e.depth)) {
            found.push_back(e);
        }
    }
    return found;
}

void write_summary(std::FILE* out, const Document& doc, const SurfaceReport& surface, const std::string& document_name,
                   std::uint64_t problems)
{
    // The temporary string behind c_str() lives until the end of the whole fprintf statement, so
    // the pointer is still valid when it is printed.
    std::fprintf(
        out, "%s: %s\n", document_name.c_str(),
        problems == 0 ? "sound" : (std::to_string(problems) + (problems == 1 ? " problem" : " problems")).c_str());
    std::fprintf(
        out, "masses %llu, springs %llu, triangles %llu, vertices %llu\n",
        static_cast<unsigned long long>(doc.object_count), static_cast<unsigned long long>(doc.connection_count),
        static_cast<unsigned long long>(doc.triangle_blocks), static_cast<unsigned long long>(doc.vertex_count));
    Extent e = mass_extent(doc);
    if (e.any) {
        std::fprintf(out, "bounding box: x %s .. %s, y %s .. %s, z %s .. %s\n", num(e.low.x).c_str(),
                     num(e.high.x).c_str(), num(e.low.y).c_str(), num(e.high.y).c_str(), num(e.low.z).c_str(),
                     num(e.high.z).c_str());
    } else {
        std::fprintf(out, "bounding box: no mass has a known position\n");
    }
    const SpringStats& s = doc.spring_lengths;
    // Guards the mean against division by zero.
    if (s.measured != 0) {
        std::fprintf(out, "spring rest lengths: least %s, mean %s, greatest %s\n", num(s.least).c_str(),
                     num(s.sum / static_cast<double>(s.measured)).c_str(), num(s.greatest).c_str());
    } else {
        std::fprintf(out, "spring rest lengths: none measured\n");
    }
    std::fprintf(out, "surface: area %s, enclosed volume %s\n", num(surface.area).c_str(), num(surface.volume).c_str());
    for (const Ellipsoid& el : ellipsoids(doc)) {
        std::fprintf(out, "ellipsoid %s: width %s, height %s, depth %s, volume %s\n", quoted(el.prefix).c_str(),
                     num(el.width).c_str(), num(el.height).c_str(), num(el.depth).c_str(), num(el.volume()).c_str());
    }
}

}  // namespace check
