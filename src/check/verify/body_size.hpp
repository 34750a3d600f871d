#pragma once

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "language/diagnostics.hpp"

namespace check {

struct Extent {
    bool any = false;
    Vec3 low{}, high{};
    std::uint64_t unknown = 0;  // defined masses whose positions are not known
};

// The bounding box of the masses whose positions are known.
Extent mass_extent(const Model& model);

// The surface measures multiply up to four lengths (a squared area), and
// the edges of a fine lattice are a thousandth of the body, so a body
// measured in doubles (1e-308 .. 1e308) must lie within these sizes.
constexpr double largest_body_size = 1e60;
constexpr double smallest_body_size = 1e-60;

// Reports a body too large or too small to measure, once: at the constant
// that sets its size when one does, else at its outermost mass. Gives
// false when the surface cannot be measured.
bool check_body_size(const Model& model, const Extent& extent, Diagnostics& diagnostics);

}  // namespace check
