#pragma once

#include <string>

#include "check/verify/physics_report.hpp"

namespace set {

// The part of the longest stable step that --fit gives dt, and the digits
// its values are rounded down to.
inline constexpr double step_safety = 0.9;
inline constexpr int fit_digits = 3;

// The values --fit writes, from the checker's figures for the document:
// every object template's radius at half the shortest spring, dt at
// step_safety of the longest stable step, each rounded down to fit_digits
// significant digits so that it stays within its limit.
struct FitValues {
    std::string radius, dt;
    std::string unknown;  // why they cannot be given, or empty
};
FitValues fit_values(const check::PhysicsReport& physics);

// A value a check still finds too large, made smaller: at most `limit`
// and one unit of its last digit below what it was.
std::string lowered(const std::string& value, double limit);

}  // namespace set
