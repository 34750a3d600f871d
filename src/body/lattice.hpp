#pragma once

#include <bit>
#include <cstdint>

namespace body {

// One lattice node: stack index 0..stacks-1 (ring 0 is nearest end1), slice
// index 0..slices-1 around the ring.
struct NodeRef {
    int stack = 0;
    int slice = 0;
};

// A mass's point on the unit sphere before scaling: its position is the
// ellipsoid position + width*cx along x unit + height*cy along y unit +
// depth*cz along z unit.
struct SurfaceCoefficients {
    double cx = 0;
    double cy = 0;
    double cz = 0;
};

// One unit in the last place above the doubles nearest to pi and 2 pi. The
// larger values decide the sign printed for coefficients that are zero in
// exact arithmetic, so they are part of the document's format.
inline constexpr double pi_value = std::bit_cast<double>(std::uint64_t{0x400921FB54442D19});
inline constexpr double two_pi_value = std::bit_cast<double>(std::uint64_t{0x401921FB54442D19});

inline constexpr SurfaceCoefficients end1_coefficients{0, 0, 1};
inline constexpr SurfaceCoefficients end2_coefficients{0, 0, -1};

// Each angle's quotient and product, and each product of two function
// results, are formed with a 64-bit significand (as x87 extended precision
// forms them) and rounded to double once; those are the printed signs of the
// zero cases.
SurfaceCoefficients surface_coefficients(int stacks, int slices, NodeRef node);

// The node after the given slice on the same ring; the last wraps to 0.
inline int next_slice(int slice, int slices)
{
    return slice + 1 == slices ? 0 : slice + 1;
}

}  // namespace body
