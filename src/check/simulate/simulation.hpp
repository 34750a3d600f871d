#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "check/simulate/motion.hpp"
#include "language/diagnostics.hpp"

namespace check {

struct CheckResult;

// The motion of one body (of bodies a spring joins, the first names them)
// over the simulated time, with the lines and names that tell where.
struct BodyMotion {
    std::uint32_t body = 0;  // as SceneBodies numbers them
    std::string name;        // as messages name it: body "ball"
    Line line = 0;           // of its object template, or of its first mass
    std::uint64_t masses = 0, springs = 0, triangles = 0;
    MotionWatch watch;
    // The farthest spring from rest: its connection's line and the names of
    // its two objects.
    Line farthest_line = 0;
    std::string farthest_from, farthest_to;
    Line first_turned_line = 0;  // of the first triangle turned over
    // The states kept for a page that plays the motion back, when asked
    // for: the object id of each mass, and for each state kept its step and
    // the masses' positions then, 3 floats a mass in that order.
    std::vector<Id> objects;
    std::vector<std::uint64_t> frame_steps;
    std::vector<float> frames;
};

// What --simulate ran and found. `asked` is false when it was not asked
// for; `not_run` says why nothing was simulated, or is empty.
struct SimulationReport {
    bool asked = false;
    double time = 0.0;  // as asked for
    double dt = 0.0;
    std::uint64_t steps = 0;  // for each body
    std::string not_run;
    std::vector<BodyMotion> bodies;

    bool ran() const { return asked && not_run.empty(); }
};

// The most steps a run may take, for each body.
inline constexpr std::uint64_t most_steps = 1'000'000'000'000ULL;

// Tells how far a run has come: the steps run of all the bodies' and their
// total.
using SimulationProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Moves each body of the checked document from its start, nudged (see
// nudge()), for `time` at the document's dt, on `threads` threads (0: every
// CPU the process may use), keeping `frames` states of each evenly over
// the steps (the start and the last among them; none for 0). Nothing is
// run for a document with errors other than its unstable step, or without
// a known dt.
SimulationReport simulate(const CheckResult& result, const Diagnostics& diagnostics, double time, unsigned threads = 0,
                          const SimulationProgress& progress = {}, std::uint64_t frames = 0);

// Reports what the motion of result.simulation showed: a body whose
// motion grows without bound, where the time step said the document is
// stable, is a problem at its line, the first that did (where the step
// said it is unstable, that was the problem); a surface that turns over,
// of a body that stays bounded, is a warning at its first triangle.
void report_simulation(const CheckResult& result, Diagnostics& diagnostics);

}  // namespace check
