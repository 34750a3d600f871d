/*
 * Composes the short text for people from the same report that the JSON is made of. Small
 * functions each return a phrase or one or more finished lines, and summary_text puts them in
 * order: the whole document first, then ellipsoids, bodies and simulation. Phrases such as
 * radius_text and step_text serve both the document's lines and each body's, so a change of
 * wording shows in both. write_summary only sends the finished text to a stream.
 */
#include "check/export/summary.hpp"

#include <limits>
#include <optional>

#include "language/diagnostics.hpp"

namespace check {

namespace {

std::string brief_or_unknown(const std::optional<double>& x)
{
    return x ? brief(*x) : std::string("unknown");
}

std::string n(std::uint64_t value)
{
    return std::to_string(value);
}

std::string counts_text(const Counts& counts)
{
    return "masses " + n(counts.masses) + ", springs " + n(counts.springs) + ", triangles " + n(counts.triangles) +
           ", vertices " + n(counts.vertices);
}

std::string extent_line(const Report& report)
{
    // Tested before the box, so that a box drawn from only some of the masses is not shown as the
    // whole.
    if (report.unplaced_masses != 0) {
        return "bounding box: unknown (" + n(report.unplaced_masses) + " masses have no known position)\n";
    }
    if (report.box) {
        const auto& [low, high] = *report.box;
        return "bounding box: x " + brief(low.x) + " .. " + brief(high.x) + ", y " + brief(low.y) + " .. " +
               brief(high.y) + ", z " + brief(low.z) + " .. " + brief(high.z) + "\n";
    }
    return "bounding box: no masses\n";
}

// The radius beside the shortest spring, with the largest radius that
// fits, rounded down.
std::string radius_text(const std::optional<double>& radius, const std::optional<double>& shortest,
                        const std::optional<double>& fitting)
{
    std::string text = "radius " + brief_or_unknown(radius) + ", shortest spring " + brief_or_unknown(shortest);
    // The advice is added only when there is a fitting radius; otherwise the line ends after the
    // shortest spring.
    if (fitting) {
        text += ": a radius up to " + brief_at_most(*fitting) + " fits";
    }
    return text;
}

// The longest stable step and the margin it leaves dt, both rounded down.
std::string step_text(const StepFigures& step)
{
    // This must come first: with no force there is no limit, and the figures below would read as
    // unknown.
    if (step.any) {
        return "stable at any dt: no force acts on the masses";
    }
    // A limit too small to give as a figure is shown as below the smallest normal double, about
    // 2.2e-308. An unknown limit is tested before that, so the optional is read only when it is
    // set.
    const std::string longest = !step.longest       ? std::string("unknown")
                                : step.below_double ? "below " + brief(std::numeric_limits<double>::min())
                                                    : brief_at_most(*step.longest);
    return "longest stable " + longest + ", margin " + (step.margin ? brief_at_most(*step.margin) : "unknown");
}

// Gives two lines: the rest lengths, then the document's radius. One length that could not be
// evaluated withholds least, mean and greatest.
std::string spring_lines(const Report& report)
{
    std::string text;
    if (report.unknown_lengths != 0) {
        text = "spring rest lengths: unknown (" + n(report.unknown_lengths) + " could not be evaluated)\n";
    } else if (report.measured_lengths != 0) {
        text = "spring rest lengths: least " + brief(report.least_length) + ", mean " + brief(report.mean_length) +
               ", greatest " + brief(report.greatest_length) + "\n";
    } else {
        text = "spring rest lengths: none measured\n";
    }
    return text + radius_text(report.radius, report.shortest, report.fitting_radius) + "\n";
}

std::string body_name(const BodyReport& body)
{
    return body.name ? "body " + quoted(*body.name) : std::string("the masses of no template");
}

std::string surface_line(const Report& report)
{
    // A surface that was not measured is told apart from one with unplaced triangles. Area and
    // volume are shown together or not at all.
    if (!report.surface_measured) {
        return "surface: not measured, the body's size or proportions are out of range\n";
    }
    if (report.area && report.enclosed_volume) {
        return "surface: area " + brief(*report.area) + ", enclosed volume " + brief(*report.enclosed_volume) + "\n";
    }
    return "surface: area unknown, enclosed volume unknown (" + n(report.unplaced_triangles) +
           " triangles have no known place)\n";
}

std::string semi_axis(const Ellipsoid& el, int k, double value)
{
    return el.known[k] ? brief(value) : std::string("unknown");
}

// A known volume wins; without one, out of range is kept apart from unknown.
std::string volume_text(const EllipsoidReport& el)
{
    return el.volume ? brief(*el.volume) : el.volume_out_of_range ? "out of range" : "unknown";
}

std::string at_step(double time, std::uint64_t step)
{
    return "t " + brief(time) + " (step " + n(step) + ")";
}

// The simulation's first line: what was run, or why nothing was.
std::string simulation_head(const SimulationFigures& s)
{
    if (!s.not_run.empty()) {
        return "simulation: not run: " + s.not_run + "\n";
    }
    return "simulation: t " + brief(s.time) + ", " + n(s.steps) + (s.steps == 1 ? " step" : " steps") + " of dt " +
           brief(s.dt) + ", from the start nudged\n";
}

// A body's line of what its motion showed: bounded or not, the spring
// farthest from rest and the triangles turned over.
std::string simulation_line(const BodyReport& body, const BodySimulation& s)
{
    std::string text = body_name(body) + ": ";
    if (s.bounded) {
        // Damped, the energy only falls: then it never passes its start.
        const double most = s.start_energy > 0.0 ? s.largest_energy / s.start_energy : 0.0;
        text += most <= 1.0 ? std::string("bounded, its energy never above its start")
                            : "bounded, its energy at most " + brief(most) + " times its start";
    } else {
        text += "unbounded at " + at_step(s.unbounded_time, s.unbounded_step) +
                ", its energy more than a million times its start";
    }
    if (s.stretched) {
        text += "; farthest from rest: the spring at line " + n(s.stretched_spring) + " (" + quoted(s.stretched_from) +
                " and " + quoted(s.stretched_to) + "), " + brief(s.largest_stretch) + " times its rest length at " +
                at_step(s.stretch_time, s.stretch_step);
    } else {
        text += "; no spring";
    }
    if (s.turned == 0) {
        text += "; no triangle turned over";
    } else {
        // The count is of triangles turned over at the same time, while the line and time belong
        // to the first one that turned.
        text += "; " + n(s.turned) + (s.turned == 1 ? " triangle" : " triangles") +
                " turned over at most at once, the first at line " + n(s.first_turned) + " at " +
                at_step(s.first_turned_time, s.first_turned_step);
    }
    return text + "\n";
}

}  // namespace

std::string summary_text(const Report& report)
{
    // The document's name, and the advice that names it, as the terminal is shown names.
    std::string text = visible(report.document + ": " + report.verdict.text()) + "\n";
    text += counts_text(report.counts) + "\n";
    text += "total mass " +
            (report.total_mass_out_of_range ? std::string("out of range") : brief_or_unknown(report.total_mass)) + "\n";
    text += extent_line(report);
    text += spring_lines(report);
    text += "time step: dt " + brief_or_unknown(report.dt) + ", " + step_text(report.step) + "\n";
    text += surface_line(report);
    // In a scene of several bodies, each ellipsoid line ends in its body's
    // counts, and a body with no ellipsoid constants has a line of its own.
    const std::vector<BodyReport>& bodies = report.bodies;
    const bool several = bodies.size() > 1;
    // Marks the bodies whose counts were already given on an ellipsoid's line, so that the loop
    // after it adds only the others.
    std::vector<bool> told(bodies.size(), false);
    for (const EllipsoidReport& report_of : report.ellipsoids) {
        const Ellipsoid& el = report_of.ellipsoid;
        text += "ellipsoid " + quoted(el.prefix) + ": width " + semi_axis(el, 0, el.width) + ", height " +
                semi_axis(el, 1, el.height) + ", depth " + semi_axis(el, 2, el.depth) + ", volume " +
                volume_text(report_of);
        if (several && report_of.body) {
            text += "; " + counts_text(bodies[*report_of.body].counts);
            told[*report_of.body] = true;
        }
        text += "\n";
    }
    // With a single body the condition fails at once: its counts would only repeat the document's.
    for (std::size_t b = 0; several && b < bodies.size(); ++b) {
        if (!told[b]) {
            text += body_name(bodies[b]) + ": " + counts_text(bodies[b].counts) + "\n";
        }
    }
    // And each body's own figures: its springs are its own.
    for (std::size_t b = 0; several && b < bodies.size(); ++b) {
        text += body_name(bodies[b]) + ": " +
                radius_text(bodies[b].radius, bodies[b].shortest, bodies[b].fitting_radius) +
                "; time step: " + step_text(bodies[b].step) + "\n";
    }
    if (report.simulation) {
        text += simulation_head(*report.simulation);
    }
    // Unlike the loops above, this one also runs for a single body, since the document has no
    // motion figures of its own.
    for (const BodyReport& body : bodies) {
        if (body.simulation) {
            text += simulation_line(body, *body.simulation);
        }
    }
    return text;
}

void write_summary(std::FILE* out, const Report& report)
{
    const std::string text = summary_text(report);
    // Written by size, so a zero byte in the text would not end it early.
    std::fwrite(text.data(), 1, text.size(), out);
}

}  // namespace check
