#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "check/model/model.hpp"
#include "check/verify/body_size.hpp"
#include "check/verify/surface_report.hpp"

namespace check {

// The ellipsoids the document describes: every constant real "P width"
// with "P height" and "P depth" beside it.
struct Ellipsoid {
    std::string prefix;
    double width = 0.0, height = 0.0, depth = 0.0;
    double volume() const;  // 4/3 pi width height depth
};
std::vector<Ellipsoid> ellipsoids(const Model& model);

// The short summary, one line each ending in a line feed: the verdict,
// counts, bounding box, rest lengths, surface area and volume beside the
// ellipsoid's own. In a scene of several bodies each body's counts follow
// its ellipsoid's line.
std::string summary_text(const Model& model, const SurfaceReport& surface, const std::string& document_name,
                         std::uint64_t problems);

// Writes summary_text to `out`.
void write_summary(std::FILE* out, const Model& model, const SurfaceReport& surface, const std::string& document_name,
                   std::uint64_t problems);

}  // namespace check
