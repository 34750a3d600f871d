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
    bool known = false;         // false when the network gives nothing to estimate (a zero mass, a value not finite...)
    bool springs_hold = false;  // some spring joins two masses with a k or a damp above zero
    bool unlimited = false;     // no force acts at all: every dt is stable, and both steps are infinite
    double omega = 0;           // highest natural frequency, rad per unit time
    double gamma = 0;           // damping rate of that mode
    double longest_step = 0;    // the longest stable dt, as estimated
    double certain_step = 0;    // a dt that is stable for certain: at most the longest stable one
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
// bounds k u u^T for any u. omega^2 is the highest eigenvalue of
// A = M^-1/2 K M^-1/2.
//
// Three figures bound it, each for certain:
// - from below, the top mode of every spring alone on its two masses,
//   k (1/m_a + 1/m_b), and of every mass alone with all its springs (the
//   top eigenvalue of its own 3 x 3 block of A): A is a sum of positive
//   semi-definite parts, so its top is at least each part's, and at least
//   that of each block on its diagonal;
// - from above, the largest top eigenvalue of the blocks B_i, mass i's with
//   each spring's part taken (1 + sqrt(m_i / m_other)) times:
//   (p - q)^2 <= (1 + t) p^2 + (1 + 1/t) q^2 bounds x^T A x by
//   sum_i x_i^T B_i x_i. This is never above Gershgorin's bound.
// The estimate is a Lanczos run on A, divided by a power of 2 near its
// upper bound so that its values are near 1 however far apart the masses,
// from a pseudo-random start drawn from the network's own values, at most a
// few dozen sweeps over the springs (40): its top Ritz value plus the
// residual bound. That sum is at least the top eigenvalue unless the start
// holds next to nothing of the top mode (the residual bounds the distance
// to some eigenvalue, not to the top one), which a start drawn from the
// document's values makes a matter of chance, not of how it is written. The
// estimate is then raised to the lower bound and capped at the upper one:
// it is probably right, and never below a mode the network certainly has;
// the certain step is the one of the upper bound.
//
// Damping: a mode of frequency omega whose velocity decays at rate gamma
// (x'' + gamma x' + omega^2 x = 0) is stable when
// dt^2 omega^2 + 2 dt gamma < 4. A spring damps the motion of its two ends
// along its direction (a block damp u u^T), the air every mass's own
// (air I). When every spring has the same damp / k, no spring is under
// tension and the air adds the same rate air / m to every mass, the damping
// matrix is K damp / k + air / m and gamma = omega^2 damp / k + air / m.
// Otherwise gamma is the highest eigenvalue of M^-1 C, estimated and
// bounded as omega^2 is, and is paired with the highest omega. The step's
// matrix takes the eigenvalue -1 where the top eigenvalue of
// dt^2 A + 2 dt B reaches 4 (A and B the symmetric forms of M^-1 K and
// M^-1 C), and that eigenvalue is at most dt^2 omega^2 + 2 dt gamma, so the
// pair errs on the safe side. The air alone, with no spring that holds,
// damps each mass at air / m: the step is 2 m / air at the least mass.
// With no force at all every step is stable (`unlimited`).
//
// Not known: the arrays disagree in size, an index is out of range, a
// value is not finite, a mass is not positive, a k, damp, rest length or
// the air is negative, or the values are too far apart for doubles to hold
// the network's modes.
StepEstimate estimate_time_step(const SpringNetwork& network);

// The same with every Lanczos run started from `start` (3 values per mass,
// in the mass-scaled coordinates the runs work in, not all 0) in place of
// the start drawn from its matrix: a start blind to a mode shows that the
// bounds keep that mode in the estimate.
StepEstimate estimate_time_step(const SpringNetwork& network, std::span<const double> start);

}  // namespace check
