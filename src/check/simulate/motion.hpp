#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "check/simulate/moving_body.hpp"

namespace check {

// The motion is unbounded once the body's total energy, the masses'
// kinetic energy and the springs' potential energy, is more than this many
// times its start, or is no longer a finite number.
inline constexpr double unbounded_energy_multiple = 1e6;

// What a motion showed over the states it looked at: each state the
// steps passed through, from the start on.
struct MotionWatch {
    static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

    std::uint64_t states = 0;  // looked at: the start and each state after a step but the last
    double start_energy = 0.0;
    double largest_energy = 0.0;
    bool bounded = true;
    std::uint64_t unbounded_state = 0;  // the first beyond the limit, when not bounded
    // The spring farthest from its rest length in any state: its length
    // over its rest length then (above 1 stretched, below 1 compressed).
    std::uint32_t farthest_spring = none;
    double farthest_ratio = 1.0;
    std::uint64_t farthest_state = 0;
    // The surface triangles turned over: facing the body's centroid where
    // they faced away from it at the start.
    std::uint64_t most_turned = 0;  // in one state
    std::uint32_t first_turned = none;
    std::uint64_t first_turned_state = 0;
};

// The threads a motion of `springs` springs runs on when the program
// chooses: one for each springs_per_thread springs, at least one and at
// most `cpus`. A smaller share of a step costs more in waiting at its two
// barriers than the thread's work saves.
inline constexpr std::size_t springs_per_thread = 32768;
unsigned motion_threads(std::size_t springs, unsigned cpus);

// A body moved by symplectic Euler: in each step the velocities first,
// v += dt (F - air v) / m, from the forces at the positions of the step,
// then the positions, x += dt v. A spring pulls its two ends together
// with k (L - L0) along its direction, and its damp resists the speed at
// which it lengthens.
//
// The steps run on threads over a fixed partition of the masses; each
// mass gathers the forces of its springs in one fixed order, and what is
// summed over the body is summed by fixed blocks of masses, so that the
// motion and its watch are the same bit for bit on one thread and on
// many.
class Motion {
public:
    Motion(MovingBody body, double dt);
    Motion(const Motion&) = delete;
    Motion& operator=(const Motion&) = delete;
    ~Motion();

    // Runs up to `steps` more steps on `threads` threads (0: as many as
    // motion_threads gives for the CPUs the process may use). It stops after the step whose state showed the
    // motion unbounded, or when `after_step`, called on one thread after
    // each step with the steps run so far and the new state in place,
    // gives false.
    void run(std::uint64_t steps, unsigned threads = 0, const std::function<bool(std::uint64_t)>& after_step = {});

    std::uint64_t steps() const { return steps_; }
    double dt() const { return dt_; }
    const MotionWatch& watch() const { return watch_; }
    // The state after the steps run so far: positions and velocities.
    const MovingBody& now() const { return body_; }
    // The bytes one step reads and writes, each array it goes through
    // counted once.
    std::uint64_t bytes_per_step() const;

    // The arrays a step works on besides the state, its own.
    struct Impl;

private:
    void pass(unsigned thread);
    void finish_step() noexcept;

    MovingBody body_;
    double dt_;
    std::uint64_t steps_ = 0;
    MotionWatch watch_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace check
