#pragma once

#include <algorithm>
#include <functional>

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "check/verify/scene_bodies.hpp"
#include "language/diagnostics.hpp"

namespace check {

struct Extent {
    bool any = false;
    Vec3 low{}, high{};
    std::uint64_t unknown = 0;  // defined masses whose positions are not known

    // Grows the box to hold p.
    void take(const Vec3& p)
    {
        if (!any) {
            low = high = p;
            any = true;
            return;
        }
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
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

// A triangle is flat when its area is below 1e-12 of its longest edge
// squared. On a body thinner than this beside its length, a flat triangle
// is its proportions' doing: on a lattice of any usual shape, its
// triangles are within a thousand of the body's proportions.
constexpr double thinnest_proportion = 1e-9;

// Reports a body of the scene so thin beside its length that its flat
// triangles are its proportions' doing, once, where `any_flat` (asked
// only of such a body) finds a flat triangle: at the constant that sets
// the span out of proportion, else at its outermost mass. Gives false
// when it reports one: its triangles cannot be measured.
bool check_body_proportions(const Model& model, const SceneBodies& scene, const std::function<bool()>& any_flat,
                            Diagnostics& diagnostics);

}  // namespace check
