/*
 * Boils a check down to one Verdict and puts it into words. judge takes the counts first, then
 * looks for instability in the physics figures, and last in the simulated motions, which can
 * overrule the step's answer but fill in the Instability only when physics left it empty.
 * Verdict::text words the counts and appends Instability::text, which picks its wording by how the
 * instability was found and how small the longest stable step is.
 */
#include "check/verdict.hpp"

#include <cstdlib>
#include <limits>
#include <string_view>

namespace check {

namespace {

// Adds no space of its own, so callers pass words that begin with one: 1 with " problem" gives "1
// problem".
std::string counted(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + (count == 1 ? one : many);
}

// How many times dt is the step, rounded down to three digits or to as
// many as it takes to stay above 1: never "1 times".
std::string times_text(double ratio)
{
    // A ratio of 1.00045 reads as 1 at three and four digits, and passes at five as 1.0004.
    for (int digits = 3; digits < 17; ++digits) {
        std::string text = brief_at_most(ratio, digits);
        // The text is parsed back, so the test is on the figure the reader will see and not on the
        // exact ratio.
        if (std::strtod(text.c_str(), nullptr) > 1.0) {
            return text;
        }
    }
    return brief_apart(ratio, 1.0);
}

// A file name as a shell reads it back: quoted when it holds anything but
// the characters of plain names, and never taken for an option.
std::string shell_word(const std::string& name)
{
    constexpr std::string_view plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./+:,@%=-";
    // With "./" in front, "-a.scene" becomes "./-a.scene", which is still plain and needs no
    // quotes.
    std::string word = name.starts_with('-') ? "./" + name : name;
    // An empty name falls through to the quoting and becomes '', which a shell keeps as an
    // argument.
    if (!word.empty() && word.find_first_not_of(plain) == std::string::npos) {
        return word;
    }
    std::string quoted_word = "'";
    for (const char c : word) {
        // A single quote cannot stand inside single quotes, so the string is closed, an escaped
        // quote added and the string reopened: it's becomes 'it'\''s'.
        quoted_word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted_word + "'";
}

}  // namespace

std::string Instability::text() const
{
    const std::string of = body.empty() ? "the masses of no template" : "body " + quoted(body);
    // Standard input has no file name to give, so the advice then leaves out both -i and the name.
    const std::string fit =
        document == "<stdin>" ? std::string("ellipsoid-set --fit") : "ellipsoid-set -i --fit " + shell_word(document);
    // This case has to come first: judge sets `longest` to 0 when the step is not known, and the
    // cases below would take that for a real figure.
    if (grew_at) {
        return "the motion of " + of + " grows without bound by t " + brief(*grew_at) + " at dt " + brief(dt) +
               "; make dt shorter (" + fit + " fits it to the body's start)";
    }
    // Below the smallest normal double. Returning here also keeps a zero out of the division
    // below.
    if (longest < std::numeric_limits<double>::min()) {
        return "dt " + brief(dt) + " is longer than the longest stable step, below " +
               brief(std::numeric_limits<double>::min()) + ", of " + of +
               ": no time step can follow it; make the springs softer or the masses heavier";
    }
    return "dt " + brief_apart(dt, longest) + " is " + times_text(dt / longest) + " times the longest stable step " +
           brief_at_most(longest) + " of " + of + "; " + fit + " fits it";
}

std::string Verdict::text() const
{
    std::string text = unstable  ? std::string("unstable")
                       : sound() ? std::string("sound")
                                 : counted(problems, " problem", " problems");
    // The instability is itself one of the problems, so 3 problems read "unstable and 2 other
    // problems". The test also keeps the unsigned subtraction from wrapping at zero.
    if (unstable && problems > 1) {
        text += " and " + counted(problems - 1, " other problem", " other problems");
    }
    if (warnings != 0) {
        text += ", " + counted(warnings, " warning", " warnings");
    }
    return unstable ? text + ": " + unstable->text() : text;
}

bool unstable_step(Diag id)
{
    return id == Diag::dt_too_long || id == Diag::step_below_double;
}

Verdict judge(const CheckResult& result, const Diagnostics& diagnostics, bool strict)
{
    // Strict moves the warnings over, so none is counted twice: 2 errors and 3 warnings give 5 and
    // 0 with it, 2 and 3 without.
    Verdict verdict{diagnostics.count() + (strict ? diagnostics.warnings() : 0), strict ? 0 : diagnostics.warnings(),
                    std::nullopt, std::nullopt};
    const PhysicsReport& physics = result.physics;
    // Both optionals are dereferenced below, so the flag alone is not enough.
    if (physics.unstable && physics.limiting_body && physics.dt) {
        const std::uint32_t body = *physics.limiting_body;
        const std::vector<SceneBodies::Body>& bodies = result.surface.bodies;
        // A body number past the scene's bodies leaves the name empty, which the text words as the
        // masses of no template.
        verdict.unstable = Instability{*physics.dt, physics.bodies.at(body).step.longest_step,
                                       body < bodies.size() ? bodies[body].name : std::string(),
                                       diagnostics.document_name(), std::nullopt};
        verdict.stable = false;
    } else if (physics.step.known && physics.dt) {
        // A dt equal to the longest step still counts as stable. With the step or dt unknown,
        // `stable` stays empty.
        verdict.stable = *physics.dt <= physics.step.longest_step;
    }
    // A motion that grew without bound shows dt unstable, whatever the step
    // said: the body that went first names it.
    const BodyMotion* first = nullptr;
    for (const BodyMotion& motion : result.simulation.bodies) {
        // The strict comparison keeps the earlier body in the list when two go at the same state.
        if (!motion.watch.bounded &&
            (first == nullptr || motion.watch.unbounded_state < first->watch.unbounded_state)) {
            first = &motion;
        }
    }
    if (first != nullptr) {
        verdict.stable = false;
    }
    // An Instability found from the step is kept, and its text then gives the ratio instead of the
    // time of growth.
    if (first != nullptr && !verdict.unstable) {
        const std::vector<SceneBodies::Body>& bodies = result.surface.bodies;
        const double dt = result.simulation.dt;
        // The index is checked before the figures are read; an unknown step becomes 0, which the
        // text does not print because grew_at is set.
        const bool known = first->body < physics.bodies.size() && physics.bodies[first->body].step.known;
        verdict.unstable =
            Instability{dt, known ? physics.bodies[first->body].step.longest_step : 0.0,
                        first->body < bodies.size() ? bodies[first->body].name : std::string(),
                        diagnostics.document_name(), static_cast<double>(first->watch.unbounded_state) * dt};
    }
    return verdict;
}

}  // namespace check
