#pragma once

#include <cstdint>
#include <span>

namespace check {

// A mass-spring network at its start, in flat arrays: positions are x, y,
// z triples, one per mass, so no vector type is needed to describe it.
struct SpringNetwork {
    std::span<const double> positions;       // 3 per mass, start positions
    std::span<const double> masses;          // one per mass (> 0)
    std::span<const std::uint32_t> springs;  // 2 mass indices per spring
    // One per spring (k, damp), or size 1 = the same for all. An empty
    // damping list means no damping.
    std::span<const double> stiffness, damping;
    // One per spring (>= 0), or empty when every spring starts at its rest
    // length.
    std::span<const double> rest_lengths = {};
    // The drag of the air: a force -air v on every mass (>= 0).
    double air = 0.0;
};

struct StepEstimate {
    bool known = false;       // false when the network gives nothing to estimate (no spring, a zero mass...)
    double omega = 0;         // highest natural frequency, rad per unit time
    double gamma = 0;         // damping rate of that mode
    double longest_step = 0;  // the longest stable dt
};

// The longest time step with which symplectic Euler (velocity first, then
// position) stays stable on the network, linearised about its start.
//
// Stiffness: K is assembled from each spring's direction u at the start, a
// block k u u^T, and for a spring under tension T = k (L - L0) (L its
// length at the start, L0 its rest length) the geometric block
// (T / L)(I - u u^T) as well: a stretched string is stiff across its
// length too. A compressed spring's geometric block is negative; it is
// left out, which only raises K, so the step stays on the safe side. A
// spring whose two ends coincide has no direction and pulls back equally in
// every direction (k I), which is what a spring of rest length 0 does, and
// bounds k u u^T for any u. omega^2 is the highest eigenvalue of M^-1 K,
// found by Lanczos on
// M^-1/2 K M^-1/2, divided by a power of 2 near its Gershgorin bound so
// that its values are near 1 however far apart the masses, from a fixed
// pseudo-random start, at most a few dozen sweeps over the springs (40).
// The value taken is the top Ritz value plus its residual bound, so it errs
// high (a shorter step) where Lanczos has not converged, and never above
// the Gershgorin bound of the matrix.
//
// Damping: a mode of frequency omega whose velocity decays at rate gamma
// (x'' + gamma x' + omega^2 x = 0) is stable when
// dt^2 omega^2 + 2 dt gamma < 4. A spring damps the motion of its two ends
// along its direction (a block damp u u^T), the air every mass's own
// (air I). When every spring has the same damp / k, no spring is under
// tension and the air adds the same rate air / m to every mass, the damping
// matrix is K damp / k + air / m and gamma = omega^2 damp / k + air / m.
// Otherwise gamma is the highest eigenvalue of M^-1 C, found as omega^2 is,
// and is paired with the highest omega. The step's matrix takes the
// eigenvalue -1 where the top eigenvalue of dt^2 A + 2 dt B reaches 4 (A
// and B the symmetric forms of M^-1 K and M^-1 C), and that eigenvalue is
// at most dt^2 omega^2 + 2 dt gamma, so the pair errs on the safe side.
//
// Not known: the arrays disagree in size, an index is out of range, a
// value is not finite, a mass is not positive, a k, damp, rest length or
// the air is negative, or no spring joins two distinct masses with a
// positive k or damp.
StepEstimate estimate_time_step(const SpringNetwork& network);

}  // namespace check
