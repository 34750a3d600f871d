#pragma once

#include <cstdint>
#include <span>

namespace check {

// A mass-spring network at rest, in flat arrays: positions are x, y, z
// triples, one per mass, so no vector type is needed to describe it.
struct SpringNetwork {
    std::span<const double> positions;       // 3 per mass, rest positions
    std::span<const double> masses;          // one per mass (> 0)
    std::span<const std::uint32_t> springs;  // 2 mass indices per spring
    // One per spring (k, damp), or size 1 = the same for all. An empty
    // damping list means no damping.
    std::span<const double> stiffness, damping;
};

struct StepEstimate {
    bool known = false;       // false when the network gives nothing to estimate (no spring, a zero mass...)
    double omega = 0;         // highest natural frequency, rad per unit time
    double gamma = 0;         // damping rate of that mode
    double longest_step = 0;  // the longest stable dt
};

// The longest time step with which symplectic Euler (velocity first, then
// position) stays stable on the network, linearised about its rest shape.
//
// Stiffness: K is assembled from each spring's direction at rest, a block
// k u u^T; a spring whose two ends coincide has no direction and pulls back
// equally in every direction (k I), which is what a spring of rest length 0
// does. omega^2 is the highest eigenvalue of M^-1 K, found by Lanczos on
// M^-1/2 K M^-1/2 from a fixed pseudo-random start, at most a few dozen
// sweeps over the springs. The value taken is the top Ritz value plus its
// residual bound, so it errs high (a shorter step) where Lanczos has not
// converged, and never above the Gershgorin bound of the matrix.
//
// Damping: a mode of frequency omega whose velocity decays at rate gamma
// (x'' + gamma x' + omega^2 x = 0) is stable when
// dt^2 omega^2 + 2 dt gamma < 4. When every spring has the same damp / k,
// the damping matrix is K damp / k and gamma = omega^2 damp / k. Otherwise
// gamma is the highest eigenvalue of M^-1 C, found as omega^2 is, and is
// paired with the highest omega: each is the worst a mode can have, and the
// step only shortens as either grows, so the pair errs on the safe side.
//
// Not known: the arrays disagree in size, an index is out of range, a
// value is not finite, a mass is not positive, a k or damp is negative, or
// no spring joins two distinct masses with a positive k.
StepEstimate estimate_time_step(const SpringNetwork& network);

}  // namespace check
