/*
 * Works out the figures of a finished check once and gathers them in a Report for the renderers.
 * Control enters at make_report, which reads the model, the physics, surface and simulation
 * results and the diagnostics, and leaves a figure empty or flagged when what it rests on is
 * unknown. Small helpers turn one kind of result each into the report's terms. Bodies are added in
 * the surface's numbering, so the body indices found in the physics, the simulation and the
 * ellipsoids all point into the same list; that list must be complete before the simulation and
 * the limiting body are attached.
 */
#include "check/report.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "check/verify/body_size.hpp"
#include "check/verify/name_suffix.hpp"
#include "language/name_forms.hpp"

namespace check {

// An unknown semi-axis is stored as 0.0 and would give a volume of 0, so check all_known() first.
// The product can also overflow to infinity or underflow to 0, which ellipsoid_report tests for.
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

// A name can be in the table without being defined, so finding its id is not enough. A defined
// constant whose value is not known comes back with 0.0 as a placeholder, to be read only when
// `known` is set.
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

std::optional<double> half(const std::optional<double>& x)
{
    return x ? std::optional<double>(*x / 2.0) : std::nullopt;
}

// An unknown step leaves every figure empty with `any` false, which sets it apart from an
// unlimited one, where only `any` is set.
StepFigures step_figures(const StepEstimate& step, const std::optional<double>& dt)
{
    StepFigures figures;
    if (step.known && step.unlimited) {
        figures.any = true;
    } else if (step.known) {
        figures.longest = step.longest_step;
        figures.certain = step.certain_step;
        // For a double, min() is the least positive normal value, not the most negative one, so a
        // step of 0 sets this too.
        figures.below_double = step.longest_step < std::numeric_limits<double>::min();
        // A dt that is unknown, zero or negative gives no margin, which also avoids a division by
        // zero. A longest step of 0.002 with dt 0.001 gives 2.
        if (dt && *dt > 0.0) {
            figures.margin = step.longest_step / *dt;
        }
    }
    return figures;
}

EllipsoidReport ellipsoid_report(const Ellipsoid& el, const std::vector<SceneBodies::Body>& bodies)
{
    EllipsoidReport report{el, std::nullopt, false, std::nullopt};
    if (el.all_known()) {
        // The volume, unless its product overflows or underflows the semi-axes.
        const double volume = el.volume();
        // A zero volume is genuine when a semi-axis is zero, and lost to underflow when none is:
        // 0, 1, 1 reports 0, while three axes of 1e-200 report out of range.
        const bool lost = volume == 0.0 && el.width != 0.0 && el.height != 0.0 && el.depth != 0.0;
        if (std::isfinite(volume) && !lost) {
            report.volume = volume;
        } else {
            report.volume_out_of_range = true;
        }
    }
    // Masses of no template form a body too, but it has no name of its own to match a prefix, so
    // it is passed over.
    const auto body = std::find_if(bodies.begin(), bodies.end(),
                                   [&](const SceneBodies::Body& b) { return b.templ != no_id && b.name == el.prefix; });
    if (body != bodies.end()) {
        report.body = static_cast<std::size_t>(body - bodies.begin());
    }
    return report;
}

// What the simulation of a body found, in the report's terms.
BodySimulation body_simulation(const BodyMotion& motion, double dt)
{
    const MotionWatch& w = motion.watch;
    // State n is the one after n steps, so state 250 at a dt of 0.01 is at time 2.5, and state 0
    // is the start.
    const auto at = [dt](std::uint64_t step) { return static_cast<double>(step) * dt; };
    BodySimulation s;
    s.bounded = w.bounded;
    s.unbounded_step = w.unbounded_state;
    s.unbounded_time = at(w.unbounded_state);
    s.start_energy = w.start_energy;
    s.largest_energy = w.largest_energy;
    // Also set when the farthest spring was compressed; the ratio is then below 1, such as 0.5 at
    // half the rest length.
    s.stretched = w.farthest_spring != MotionWatch::none;
    s.largest_stretch = w.farthest_ratio;
    s.stretched_spring = motion.farthest_line;
    s.stretched_from = motion.farthest_from;
    s.stretched_to = motion.farthest_to;
    s.stretch_step = w.farthest_state;
    s.stretch_time = at(w.farthest_state);
    s.turned = w.most_turned;
    s.first_turned = motion.first_turned_line;
    s.first_turned_step = w.first_turned_state;
    s.first_turned_time = at(w.first_turned_state);
    return s;
}

std::vector<ProblemReport> problem_reports(const Diagnostics& diagnostics)
{
    std::vector<ProblemReport> problems;
    for (const DiagnosticRecord& r : diagnostics.records()) {
        // The record's text is "DOCUMENT:LINE: error: message".
        const std::size_t lead = diagnostics.document_name().size() + 1 + std::to_string(r.line).size() +
                                 (r.severity == Severity::error ? 9 : 11);
        problems.push_back({r.line, r.severity, r.id, lead <= r.text.size() ? r.text.substr(lead) : r.text});
    }
    return problems;
}

}  // namespace

std::vector<Ellipsoid> ellipsoids(const Model& model)
{
    std::vector<Ellipsoid> found;
    for (const std::string& prefix : defined_prefixes(model.names[Kind::constant_real], name_forms::width)) {
        const NamedReal width = real_constant(model, name_forms::named(prefix, name_forms::width)),
                        height = real_constant(model, name_forms::named(prefix, name_forms::height)),
                        depth = real_constant(model, name_forms::named(prefix, name_forms::depth));
        // A prefix lacking one of the three names is dropped, while one whose values are merely
        // unknown is kept with its flags cleared.
        if (width.defined && height.defined && depth.defined) {
            found.push_back({prefix, width.value, height.value, depth.value, {width.known, height.known, depth.known}});
        }
    }
    return found;
}

Report make_report(const CheckResult& result, const Diagnostics& diagnostics, const std::string& document,
                   const Verdict& verdict)
{
    const Model& model = result.model;
    const PhysicsReport& physics = result.physics;
    const SurfaceReport& surface = result.surface;
    Report report;
    report.document = document;
    report.verdict = verdict;
    report.status = verdict.status();
    report.counts = {model.object_count, model.connection_count, model.triangle_count, model.vertex_count};
    report.total_mass = physics.total_mass;
    report.total_mass_out_of_range = physics.total_mass_out_of_range;

    const Extent extent = mass_extent(model);
    report.unplaced_masses = extent.unknown;
    // Without masses there is nothing unknown but no box either, hence the second test.
    if (extent.unknown == 0 && extent.any) {
        report.box = std::pair{extent.low, extent.high};
    }

    const LengthStats& lengths = model.lengths;
    report.unknown_lengths = lengths.unknown;
    report.measured_lengths = lengths.measured;
    // The nonzero count guards the mean's division. Otherwise the three lengths stay 0.0, so the
    // counts must be consulted before they are shown.
    if (lengths.unknown == 0 && lengths.measured != 0) {
        report.least_length = lengths.least;
        report.mean_length = lengths.sum / static_cast<double>(lengths.measured);
        report.greatest_length = lengths.greatest;
    }
    report.radius = physics.radius;
    report.shortest = physics.shortest;
    report.fitting_radius = half(physics.shortest);
    report.dt = physics.dt;
    report.step = step_figures(physics.step, physics.dt);

    // Every triangle of three vertices has its corners; those placed were measured.
    report.surface_measured = surface.measured;
    const std::uint64_t triangles = model.corners.size();
    // The min keeps the unsigned subtraction from wrapping: 10 triangles with 7 placed leave 3. An
    // unmeasured surface also gives 0 here, and only surface_measured tells the two apart.
    report.unplaced_triangles = surface.measured ? triangles - std::min(triangles, surface.placed) : 0;
    if (surface.measured && report.unplaced_triangles == 0) {
        report.area = surface.area;
        report.enclosed_volume = surface.volume;
    }

    // Exactly one entry is pushed for each surface body, which keeps the indices equal.
    for (std::size_t b = 0; b < surface.bodies.size(); ++b) {
        const SceneBodies::Body& body = surface.bodies[b];
        BodyReport figures;
        if (body.templ != no_id) {
            figures.name = body.name;
        }
        figures.counts = {body.masses, body.springs, body.triangles, body.vertices};
        // A body the physics has no entry for keeps its counts, and its other figures stay empty.
        if (b < physics.bodies.size()) {
            figures.radius = physics.bodies[b].radius;
            figures.shortest = physics.bodies[b].shortest;
            figures.fitting_radius = half(physics.bodies[b].shortest);
            figures.step = step_figures(physics.bodies[b].step, physics.dt);
        }
        report.bodies.push_back(std::move(figures));
    }
    const SimulationReport& simulated = result.simulation;
    if (simulated.asked) {
        report.simulation = SimulationFigures{simulated.time, simulated.dt, simulated.steps, simulated.not_run};
        for (const BodyMotion& motion : simulated.bodies) {
            if (motion.body < report.bodies.size()) {
                // Times use the simulation's own dt, not the one from the physics.
                report.bodies[motion.body].simulation = body_simulation(motion, simulated.dt);
            }
        }
    }
    if (physics.limiting_body && *physics.limiting_body < report.bodies.size()) {
        report.limiting_body = *physics.limiting_body;
    }
    for (const Ellipsoid& el : ellipsoids(model)) {
        report.ellipsoids.push_back(ellipsoid_report(el, surface.bodies));
    }

    report.problems = problem_reports(diagnostics);
    // The diagnostics keep records for only some problems, so the remainder is the total less
    // those kept: 120 and 30 counted with 100 kept leave 50.
    report.problems_not_listed =
        diagnostics.count() + diagnostics.warnings() - static_cast<std::uint64_t>(report.problems.size());
    return report;
}

}  // namespace check
