/*
 * Turns a node's stack and slice into a point on the unit sphere: two extended-precision angles,
 * then sines and cosines in double.
 */
#include "body/lattice.hpp"

#include <cmath>
#include <cstdint>

#include "body/angle_arithmetic.hpp"

namespace body {

SurfaceCoefficients surface_coefficients(int stacks, int slices, NodeRef node)
{
    // stacks + 1 unsigned: it does not overflow for the largest stacks.
    const std::uint32_t polar_steps = static_cast<std::uint32_t>(stacks) + 1;
    const double theta =
        extended_angle(two_pi_value, static_cast<std::uint32_t>(slices), static_cast<std::uint32_t>(node.slice));
    // The added 1 keeps the rings off the poles: 3 stacks give pi/4, pi/2 and 3pi/4.
    const double phi = extended_angle(pi_value, polar_steps, static_cast<std::uint32_t>(node.stack) + 1);
    const double sin_phi = std::sin(phi);
    return {
        extended_product(std::cos(theta), sin_phi),
        extended_product(std::sin(theta), sin_phi),
        std::cos(phi),
    };
}

}  // namespace body
