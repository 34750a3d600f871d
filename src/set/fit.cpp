/*
 * Turns the checker's physics figures into the text of a radius and a dt, and shrinks such a text
 * again when a check still finds it too large.
 */
#include "set/fit.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "language/diagnostics.hpp"

namespace set {

FitValues fit_values(const check::PhysicsReport& physics)
{
    FitValues values;
    // The comparison is negated so that a NaN is refused along with zero and negatives.
    if (!physics.shortest || !(*physics.shortest > 0.0)) {
        values.unknown = "the shortest spring is not known";
    } else if (!physics.step.known || !(physics.step.longest_step >= std::numeric_limits<double>::min())) {
        values.unknown = "the longest stable step is not known";
    } else {
        values.radius = language::brief_at_most(*physics.shortest / 2.0, fit_digits);
        values.dt = language::brief_at_most(physics.step.longest_step * step_safety, fit_digits);
    }
    return values;
}

std::string lowered(const std::string& value, double limit)
{
    // A thousandth less is one unit of the third digit, or a little more.
    const double less = std::strtod(value.c_str(), nullptr) * (1.0 - 1e-3);
    // "0.005" becomes 0.004995, which three digits cut to 0.00499.
    return language::brief_at_most(std::min(less, limit), fit_digits);
}

}  // namespace set
