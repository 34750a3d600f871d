#pragma once

#include <string>
#include <utility>
#include <vector>

#include "check/verify/physics_report.hpp"
#include "check/verify/scene_bodies.hpp"

namespace set {

// The part of the longest stable step that --fit gives dt, and the digits
// its values are rounded down to.
inline constexpr double step_safety = 0.9;
inline constexpr int fit_digits = 3;

// The values --fit writes, from the checker's figures for the document:
// each object template's radius at half the shortest spring of the body
// that uses it, dt at step_safety of the scene's longest stable step (the
// least of its bodies'), each rounded down to fit_digits significant digits
// so that it stays within its limit. Where no force acts at all every dt
// is stable, and dt is left as it is.
struct FitValues {
    std::vector<std::pair<std::string, std::string>> radii;  // by object template's name
    std::string dt;                                          // empty: left as it is
    std::string unknown;                                     // why they cannot be given, or empty

    // The radius of the template of that name, or null for one no body uses.
    const std::string* radius_of(const std::string& templ) const;
};
FitValues fit_values(const check::PhysicsReport& physics, const std::vector<check::SceneBodies::Body>& bodies);

// A value a check still finds too large, made smaller: at most `limit`
// and one unit of its last digit below what it was.
std::string lowered(const std::string& value, double limit);

}  // namespace set
