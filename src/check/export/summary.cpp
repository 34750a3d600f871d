#include "check/export/summary.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "check/front_end.hpp"
#include "check/verify/name_suffix.hpp"
#include "language/diagnostics.hpp"
#include "language/name_forms.hpp"

namespace check {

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
    const bool known = cell.known();
    return {true, known, known ? cell.value.v.x : 0.0};
}

std::string brief_or_unknown(const std::optional<double>& x)
{
    return x ? brief(*x) : std::string("unknown");
}

std::string n(std::uint64_t value)
{
    return std::to_string(value);
}

std::string counts_text(const SceneBodies::Body& body)
{
    return "masses " + n(body.masses) + ", springs " + n(body.springs) + ", triangles " + n(body.triangles) +
           ", vertices " + n(body.vertices);
}

}  // namespace

std::vector<Ellipsoid> ellipsoids(const Model& model)
{
    std::vector<Ellipsoid> found;
    for (const std::string& prefix : defined_prefixes(model.names[Kind::constant_real], name_forms::width)) {
        const NamedReal width = real_constant(model, name_forms::named(prefix, name_forms::width)),
                        height = real_constant(model, name_forms::named(prefix, name_forms::height)),
                        depth = real_constant(model, name_forms::named(prefix, name_forms::depth));
        if (width.defined && height.defined && depth.defined) {
            found.push_back({prefix, width.value, height.value, depth.value, {width.known, height.known, depth.known}});
        }
    }
    return found;
}

namespace {

std::string extent_line(const Model& model)
{
    const Extent e = mass_extent(model);
    if (e.unknown != 0) {
        return "bounding box: unknown (" + n(e.unknown) + " masses have no known position)\n";
    }
    if (e.any) {
        return "bounding box: x " + brief(e.low.x) + " .. " + brief(e.high.x) + ", y " + brief(e.low.y) + " .. " +
               brief(e.high.y) + ", z " + brief(e.low.z) + " .. " + brief(e.high.z) + "\n";
    }
    return "bounding box: no masses\n";
}

// The radius beside the shortest spring, with the largest radius that
// fits, rounded down.
std::string radius_text(const std::optional<double>& radius, const std::optional<double>& shortest)
{
    std::string text = "radius " + brief_or_unknown(radius) + ", shortest spring " + brief_or_unknown(shortest);
    if (shortest) {
        text += ": a radius up to " + brief_at_most(*shortest / 2.0) + " fits";
    }
    return text;
}

// The longest stable step and the margin it leaves dt (the step over dt:
// below 1, dt is too long), both rounded down.
std::string step_text(const StepEstimate& step, const std::optional<double>& dt)
{
    const std::optional<double> longest = step.known ? std::optional<double>(step.longest_step) : std::nullopt;
    const std::optional<double> margin =
        longest && dt && *dt > 0.0 ? std::optional<double>(*longest / *dt) : std::nullopt;
    const std::string longest_text = !longest ? std::string("unknown")
                                     : *longest < std::numeric_limits<double>::min()
                                         ? "below " + brief(std::numeric_limits<double>::min())
                                         : brief_at_most(*longest);
    return "longest stable " + longest_text + ", margin " + (margin ? brief_at_most(*margin) : std::string("unknown"));
}

std::string spring_lines(const Model& model, const PhysicsReport& physics)
{
    const LengthStats& s = model.lengths;
    std::string text;
    if (s.unknown != 0) {
        text = "spring rest lengths: unknown (" + n(s.unknown) + " could not be evaluated)\n";
    } else if (s.measured != 0) {
        text = "spring rest lengths: least " + brief(s.least) + ", mean " +
               brief(s.sum / static_cast<double>(s.measured)) + ", greatest " + brief(s.greatest) + "\n";
    } else {
        text = "spring rest lengths: none measured\n";
    }
    return text + radius_text(physics.radius, physics.shortest) + "\n";
}

std::string time_step_line(const PhysicsReport& physics)
{
    return "time step: dt " + brief_or_unknown(physics.dt) + ", " + step_text(physics.step, physics.dt) + "\n";
}

std::string body_name(const SceneBodies::Body& body)
{
    return body.templ == no_id ? std::string("the masses of no template") : "body " + quoted(body.name);
}

std::string surface_line(const Model& model, const SurfaceReport& surface)
{
    if (!surface.measured) {
        return "surface: not measured, the body's size is out of range\n";
    }
    if (surface.placed == model.corners.size()) {
        return "surface: area " + brief(surface.area) + ", enclosed volume " + brief(surface.volume) + "\n";
    }
    return "surface: area unknown, enclosed volume unknown (" + n(model.corners.size() - surface.placed) +
           " triangles have no known place)\n";
}

std::string semi_axis(const Ellipsoid& el, int k, double value)
{
    return el.known[k] ? brief(value) : std::string("unknown");
}

// The volume, unless its product overflows or underflows the semi-axes.
std::string volume_text(const Ellipsoid& el)
{
    if (!el.all_known()) {
        return "unknown";
    }
    const double volume = el.volume();
    const bool lost = volume == 0.0 && el.width != 0.0 && el.height != 0.0 && el.depth != 0.0;
    return std::isfinite(volume) && !lost ? brief(volume) : "out of range";
}

}  // namespace

std::string summary_text(const CheckResult& result, const std::string& document_name, const Verdict& verdict)
{
    const Model& model = result.model;
    std::string text = document_name + ": " + verdict.text() + "\n";
    text +=
        counts_text({no_id, {}, model.object_count, model.connection_count, model.triangle_count, model.vertex_count}) +
        "\n";
    text += "total mass " +
            (result.physics.total_mass_out_of_range ? std::string("out of range")
                                                    : brief_or_unknown(result.physics.total_mass)) +
            "\n";
    text += extent_line(model);
    text += spring_lines(model, result.physics);
    text += time_step_line(result.physics);
    text += surface_line(model, result.surface);
    // In a scene of several bodies, each ellipsoid line ends in its body's
    // counts, and a body with no ellipsoid constants has a line of its own.
    const std::vector<SceneBodies::Body>& bodies = result.surface.bodies;
    const bool several = bodies.size() > 1;
    std::vector<bool> told(bodies.size(), false);
    for (const Ellipsoid& el : ellipsoids(model)) {
        text += "ellipsoid " + quoted(el.prefix) + ": width " + semi_axis(el, 0, el.width) + ", height " +
                semi_axis(el, 1, el.height) + ", depth " + semi_axis(el, 2, el.depth) + ", volume " + volume_text(el);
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
            text += body_name(bodies[b]) + ": " + counts_text(bodies[b]) + "\n";
        }
    }
    // And each body's own figures: its springs are its own.
    const std::vector<BodyFigures>& figures = result.physics.bodies;
    for (std::size_t b = 0; several && b < bodies.size() && b < figures.size(); ++b) {
        text += body_name(bodies[b]) + ": " + radius_text(figures[b].radius, figures[b].shortest) +
                "; time step: " + step_text(figures[b].step, result.physics.dt) + "\n";
    }
    return text + simulation_text(result.simulation);
}

void write_summary(std::FILE* out, const CheckResult& result, const std::string& document_name, const Verdict& verdict)
{
    const std::string text = summary_text(result, document_name, verdict);
    std::fwrite(text.data(), 1, text.size(), out);
}

}  // namespace check
