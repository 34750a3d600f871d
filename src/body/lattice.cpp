#include "body/lattice.hpp"

#include <cmath>

namespace body {

SurfaceCoefficients surface_coefficients(int stacks, int slices, NodeRef node)
{
    using Extended = long double;
    // stacks + 1 in 64 bits: it must not overflow for the largest stacks.
    const long long polar_steps = static_cast<long long>(stacks) + 1;
    const Extended azimuth =
        (static_cast<Extended>(two_pi_value) / static_cast<Extended>(slices)) * static_cast<Extended>(node.slice);
    const Extended polar =
        (static_cast<Extended>(pi_value) / static_cast<Extended>(polar_steps)) * static_cast<Extended>(node.stack + 1);
    // Each angle is rounded to double once, on its way into sin and cos.
    const double theta = static_cast<double>(azimuth);
    const double phi = static_cast<double>(polar);
    const double sin_phi = std::sin(phi);
    return {
        static_cast<double>(static_cast<Extended>(std::cos(theta)) * static_cast<Extended>(sin_phi)),
        static_cast<double>(static_cast<Extended>(std::sin(theta)) * static_cast<Extended>(sin_phi)),
        std::cos(phi),
    };
}

}  // namespace body
