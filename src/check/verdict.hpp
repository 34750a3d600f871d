#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "check/checker.hpp"
#include "check/front_end.hpp"
#include "language/diagnostics.hpp"

namespace check {

// Why a body cannot be simulated at the document's dt: the step is longer
// than the longest stable step of the body that limits it.
struct Instability {
    double dt = 0.0;
    double longest = 0.0;  // the limiting body's longest stable step
    std::string body;      // the limiting body's name, or empty for the masses of no template
    std::string document;  // as named on the command line, for the advice
    // When the simulation showed it where the step did not: the time at
    // which the motion grew beyond bound.
    std::optional<double> grew_at;
    // "dt 0.001 is 14.5 times the longest stable step 6.87994e-05 of body
    // "b"; ellipsoid-set -i --fit b.scene fits it".
    std::string text() const;
};

// What a check comes to, worked out once from the counts and the time
// step: the terminal's summary, the JSON, the page and the exit status all
// take it from here.
struct Verdict {
    static constexpr int status_sound = 0;
    static constexpr int status_problems = 1;

    std::uint64_t problems = 0;  // errors (an unstable step among them), and with --strict the warnings too
    std::uint64_t warnings = 0;  // the warnings not counted as problems
    std::optional<Instability> unstable;
    // Whether dt is at most the longest stable step of every body; not
    // known when the step or dt is not.
    std::optional<bool> stable;

    bool sound() const { return problems == 0; }
    int status() const { return sound() ? status_sound : status_problems; }
    // "sound", "1 problem", "3 problems, 2 warnings", "unstable, 1 warning:
    // dt ...", "unstable and 2 other problems: dt ...".
    std::string text() const;
};

// With --strict a warning is a problem too; a dt longer than the longest
// stable step makes the document unstable, named after the body that
// limits it.
Verdict judge(const CheckResult& result, const Diagnostics& diagnostics, bool strict);

// Whether a diagnostic says that dt is longer than the longest stable step.
bool unstable_step(Diag id);

}  // namespace check
