#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "check/verify/surface_report.hpp"
#include "check/verify/topology.hpp"
#include "language/diagnostics.hpp"

namespace check {

// The surface checks: each triangle's corners, depend lines and
// orientation in document order, then the edges and pieces of the whole.
// A triangle may be checked as it arrives, when everything it needs is
// final then (its vertices placed, its centre known, its depend lines'
// objects defined and joined): its diagnostics are held until the
// surface's turn comes, with what depends on the whole document (the
// body's size, a body turned inside out) settled then. The others are
// checked at the end from their kept records.
class SurfaceChecks {
public:
    explicit SurfaceChecks(const Model& model);

    // Checks a triangle that has just been added, of index `index` and with
    // its depend lines on `depend_lines`; false when it must wait.
    bool arrive(const Triangle& triangle, const Line* depend_lines, std::uint32_t index);

    // At the surface's turn: the body's size, the bodies, every triangle's
    // diagnostics in document order, then the edges' and pieces'.
    SurfaceReport finish(const std::vector<std::string>& turned, Diagnostics& diagnostics);

private:
    // What a held diagnostic depends on.
    enum class Hold : std::uint8_t { always, measured, not_turned };
    // Marks the diagnostics held since the last mark as depending on `kind`.
    void held_since(Hold kind, Id mass = no_id);
    // Whether a triangle checked so far, or kept to be checked, is flat.
    bool any_flat_triangle() const;

    const Model& model_;
    Diagnostics held_;
    std::vector<std::pair<Hold, Id>> holds_;  // by held diagnostic
    Topology topology_;
    // What the triangles checked as they arrived add once the body is measured.
    double area_ = 0.0, volume_ = 0.0;
    std::uint64_t placed_ = 0;
};

}  // namespace check
