#pragma once

#include <cstdio>
#include <string>

#include "check/report.hpp"

namespace check {

// The short summary, one line each ending in a line feed: the verdict
// (with the warnings not counted as problems), counts, total mass,
// bounding box, rest lengths, the radius beside the shortest spring, the
// time step, surface area and volume beside the ellipsoid's own. What
// could not be evaluated is "unknown". In a scene of several bodies each
// body's counts follow its ellipsoid's line, and a line for each body
// gives its own radius, shortest spring and time step. Advice (the radius
// that fits, the longest stable step) is rounded toward the safe side. A
// body simulated has a line of what its simulation found.
std::string summary_text(const Report& report);

// Writes summary_text to `out`.
void write_summary(std::FILE* out, const Report& report);

}  // namespace check
