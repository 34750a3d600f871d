#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "check/checker.hpp"
#include "check/model/model.hpp"
#include "check/verdict.hpp"
#include "check/verify/body_size.hpp"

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

// The short summary, one line each ending in a line feed: the verdict
// (with the warnings not counted as problems), counts, total mass,
// bounding box, rest lengths, the radius beside the shortest spring, the
// time step, surface area and volume beside the ellipsoid's own. What
// could not be evaluated is "unknown". In a scene of several bodies each
// body's counts follow its ellipsoid's line, and a line for each body
// gives its own radius, shortest spring and time step. Advice (the radius
// that fits, the longest stable step) is rounded toward the safe side.
std::string summary_text(const CheckResult& result, const std::string& document_name, const Verdict& verdict);

// Writes summary_text to `out`.
void write_summary(std::FILE* out, const CheckResult& result, const std::string& document_name, const Verdict& verdict);

}  // namespace check
