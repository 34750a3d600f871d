#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/checker.hpp"
#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "check/verdict.hpp"
#include "language/diagnostics.hpp"

namespace check {

// The ellipsoids the document describes: every constant real "P width"
// with "P height" and "P depth" beside it, known or not.
struct Ellipsoid {
    std::string prefix;
    double width = 0.0, height = 0.0, depth = 0.0;
    bool known[3] = {true, true, true};  // width, height, depth
    bool all_known() const { return known[0] && known[1] && known[2]; }
    double volume() const;  // 4/3 pi width height depth
};
std::vector<Ellipsoid> ellipsoids(const Model& model);

struct Counts {
    std::uint64_t masses = 0, springs = 0, triangles = 0, vertices = 0;
};

// The longest stable step beside dt. A figure left empty is unknown.
struct StepFigures {
    std::optional<double> longest;  // the longest stable step, as estimated: probably right
    std::optional<double> certain;  // a step that is stable for certain, at most the longest
    bool any = false;               // no force acts: every dt is stable, and the steps are empty
    bool below_double = false;      // the step is below the least normal double
    std::optional<double> margin;   // longest / dt: below 1, dt is too long
};

// What the simulation of a body from its start found (see Motion).
struct BodySimulation {
    bool bounded = true;               // the energy stayed within its limit and every value finite
    std::uint64_t unbounded_step = 0;  // the first step beyond it, when not bounded
    double unbounded_time = 0.0;
    double start_energy = 0.0, largest_energy = 0.0;
    // The spring farthest from its rest length at any step: its length
    // over its rest length then, its connection's line and the names of its
    // two objects.
    bool stretched = false;  // some spring was measured
    double largest_stretch = 1.0;
    std::uint64_t stretched_spring = 0;  // the connection's line
    std::string stretched_from, stretched_to;
    std::uint64_t stretch_step = 0;
    double stretch_time = 0.0;
    // The surface triangles turned over: the most at once, and the first.
    std::uint64_t turned = 0;
    std::uint64_t first_turned = 0;  // its line
    std::uint64_t first_turned_step = 0;
    double first_turned_time = 0.0;
};

// The simulation asked for: the time, its steps of dt, or why none ran.
struct SimulationFigures {
    double time = 0.0;
    double dt = 0.0;
    std::uint64_t steps = 0;
    std::string not_run;  // empty when the bodies were simulated
};

// The figures of one body of a scene, as its own summary line gives them.
struct BodyReport {
    std::optional<std::string> name;  // empty for the masses of no template
    Counts counts;
    std::optional<double> radius;          // of its template
    std::optional<double> shortest;        // the least rest length of its springs
    std::optional<double> fitting_radius;  // the largest radius that fits: half the shortest
    StepFigures step;
    std::optional<BodySimulation> simulation;  // when one was run
};

// An ellipsoid, with the body of its prefix when the scene has one.
struct EllipsoidReport {
    Ellipsoid ellipsoid;
    std::optional<double> volume;  // empty when a semi-axis is unknown or the product is out of range
    bool volume_out_of_range = false;
    std::optional<std::size_t> body;  // into Report::bodies
};

// A diagnostic kept as a record, for the JSON.
struct ProblemReport {
    std::uint64_t line = 0;
    Severity severity = Severity::error;
    Diag id{};
    std::string message;  // without "DOCUMENT:LINE: error: "
};

// Everything a check tells, worked out once: the terminal's summary, the
// JSON and the page render it, each in its own form, and never figure
// anything on their own.
struct Report {
    // The version of the JSON's members: raised when one changes its
    // meaning or goes away, not when one is added.
    static constexpr int schema = 2;

    std::string document;
    Verdict verdict;
    Counts counts;
    std::optional<double> total_mass;
    bool total_mass_out_of_range = false;

    // The bounding box of the masses, when every position is known.
    std::uint64_t unplaced_masses = 0;
    std::optional<std::pair<Vec3, Vec3>> box;  // low, high

    // The springs' rest lengths, when every one is known.
    std::uint64_t unknown_lengths = 0;
    std::uint64_t measured_lengths = 0;
    double least_length = 0.0, mean_length = 0.0, greatest_length = 0.0;

    std::optional<double> radius;  // of the first object template
    std::optional<double> shortest;
    std::optional<double> fitting_radius;
    std::optional<double> dt;
    StepFigures step;                          // the least of the bodies'
    std::optional<std::size_t> limiting_body;  // into bodies: the one whose step is the least

    // The surface: area and volume when every triangle is placed.
    bool surface_measured = true;
    std::uint64_t unplaced_triangles = 0;
    std::optional<double> area, enclosed_volume;

    std::vector<EllipsoidReport> ellipsoids;
    std::vector<BodyReport> bodies;               // as SceneBodies numbers them
    std::optional<SimulationFigures> simulation;  // when --simulate asked for one

    std::vector<ProblemReport> problems;  // those the diagnostics kept
    std::uint64_t problems_not_listed = 0;

    // The exit status, and why it is 2 when it is: an export that could not
    // be written, say. Empty while the status is the verdict's.
    int status = 0;
    std::string failure;
};

// The report of a checked document, named `document`.
Report make_report(const CheckResult& result, const Diagnostics& diagnostics, const std::string& document,
                   const Verdict& verdict);

}  // namespace check
