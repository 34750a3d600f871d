#include "set/fit.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "language/diagnostics.hpp"

namespace set {

const std::string* FitValues::radius_of(const std::string& templ) const
{
    const auto found = std::find_if(radii.begin(), radii.end(), [&](const auto& r) { return r.first == templ; });
    return found == radii.end() ? nullptr : &found->second;
}

FitValues fit_values(const check::PhysicsReport& physics, const std::vector<check::SceneBodies::Body>& bodies)
{
    FitValues values;
    for (std::size_t b = 0; b < bodies.size() && b < physics.bodies.size(); ++b) {
        // The masses of no template have no template radius to set, and
        // those of a body with no spring no joined spheres.
        if (bodies[b].templ == check::no_id || bodies[b].springs == 0) {
            continue;
        }
        const std::optional<double>& shortest = physics.bodies[b].shortest;
        if (!shortest || !(*shortest > 0.0)) {
            values.unknown = bodies.size() == 1
                                 ? "the shortest spring is not known"
                                 : "the shortest spring of body " + language::quoted(bodies[b].name) + " is not known";
            return values;
        }
        values.radii.emplace_back(bodies[b].name, language::brief_at_most(*shortest / 2.0, fit_digits));
    }
    if (values.radii.empty()) {
        values.unknown = "the shortest spring is not known";
    } else if (physics.step.known && physics.step.unlimited) {
        return values;
    } else if (!physics.step.known || !(physics.step.longest_step >= std::numeric_limits<double>::min())) {
        values.unknown = "the longest stable step is not known";
    } else {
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
