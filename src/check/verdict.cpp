/*
 * Turns the counts of the diagnostics into a verdict and its wording.
 */
#include "check/verdict.hpp"

namespace check {

namespace {

std::string counted(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + (count == 1 ? one : many);
}

}  // namespace

std::string Verdict::text() const
{
    std::string text = sound() ? "sound" : counted(problems, " problem", " problems");
    if (warnings != 0) {
        text += ", " + counted(warnings, " warning", " warnings");
    }
    return text;
}

// Under strict the warnings move over and leave zero behind, so none is counted twice: a count of
// 1 with 2 warnings gives 3 problems and no warnings.
Verdict judge(const Diagnostics& diagnostics, bool strict)
{
    return {diagnostics.count() + (strict ? diagnostics.warnings() : 0), strict ? 0 : diagnostics.warnings()};
}

}  // namespace check
