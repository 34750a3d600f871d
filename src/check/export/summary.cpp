#include "check/export/summary.hpp"

#include <algorithm>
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

std::string counts_text(const SceneBodies::Body& body)
{
    const auto n = [](std::uint64_t value) { return std::to_string(value); };
    return "masses " + n(body.masses) + ", springs " + n(body.springs) + ", triangles " + n(body.triangles) +
           ", vertices " + n(body.vertices);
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

std::string summary_text(const Model& model, const SurfaceReport& surface, const std::string& document_name,
                         std::uint64_t problems)
{
    const std::string verdict =
        problems == 0 ? "sound" : std::to_string(problems) + (problems == 1 ? " problem" : " problems");
    std::string text = document_name + ": " + verdict + "\n";
    text +=
        counts_text({no_id, {}, model.object_count, model.connection_count, model.triangle_count, model.vertex_count}) +
        "\n";
    const Extent e = mass_extent(model);
    if (e.any) {
        text += "bounding box: x " + brief(e.low.x) + " .. " + brief(e.high.x) + ", y " + brief(e.low.y) + " .. " +
                brief(e.high.y) + ", z " + brief(e.low.z) + " .. " + brief(e.high.z) + "\n";
    } else {
        text += "bounding box: no mass has a known position\n";
    }
    const LengthStats& s = model.lengths;
    if (s.measured != 0) {
        text += "spring rest lengths: least " + brief(s.least) + ", mean " +
                brief(s.sum / static_cast<double>(s.measured)) + ", greatest " + brief(s.greatest) + "\n";
    } else {
        text += "spring rest lengths: none measured\n";
    }
    if (surface.measured) {
        text += "surface: area " + brief(surface.area) + ", enclosed volume " + brief(surface.volume) + "\n";
    } else {
        text += "surface: not measured, the body's size is out of range\n";
    }
    // In a scene of several bodies, each ellipsoid line ends in its body's
    // counts, and a body with no ellipsoid constants has a line of its own.
    const std::vector<SceneBodies::Body>& bodies = surface.bodies;
    const bool several = bodies.size() > 1;
    std::vector<bool> told(bodies.size(), false);
    for (const Ellipsoid& el : ellipsoids(model)) {
        text += "ellipsoid " + quoted(el.prefix) + ": width " + brief(el.width) + ", height " + brief(el.height) +
                ", depth " + brief(el.depth) + ", volume " + volume_text(el);
        const auto body = std::find_if(bodies.begin(), bodies.end(), [&](const SceneBodies::Body& b) {
            return b.templ != no_id && b.name == el.prefix;
        });
        if (several && body != bodies.end()) {
            text += "; " + counts_text(*body);
            told[static_cast<std::size_t>(body - bodies.begin())] = true;
        }
        text += "\n";
    }
    for (std::size_t b = 0; several && b < bodies.size(); ++b) {
        if (!told[b]) {
            const std::string name =
                bodies[b].templ == no_id ? std::string("the masses of no template") : "body " + quoted(bodies[b].name);
            text += name + ": " + counts_text(bodies[b]) + "\n";
        }
    }
    return text;
}

void write_summary(std::FILE* out, const Model& model, const SurfaceReport& surface, const std::string& document_name,
                   std::uint64_t problems)
{
    const std::string text = summary_text(model, surface, document_name, problems);
    std::fwrite(text.data(), 1, text.size(), out);
}

}  // namespace check
