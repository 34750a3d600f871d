#pragma once

#include <memory>
#include <optional>

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "check/verify/physics_report.hpp"
#include "check/verify/time_step.hpp"
#include "language/diagnostics.hpp"

namespace check {

// The time step estimated ahead, on a thread of its own, from the network
// as it stands when start() is called: once the camera opens, a generated
// document has given every mass and spring, and the estimate runs while
// the camera's blocks are read. check_time_step takes it when the network
// it gathers at the end is the very one it was made from, and makes its
// own otherwise.
class StepAhead {
public:
    StepAhead();
    ~StepAhead();
    StepAhead(const StepAhead&) = delete;
    StepAhead& operator=(const StepAhead&) = delete;

    // Gathers the network on the calling thread and starts the estimate,
    // when there is a CPU to spare and the network is whole.
    void start(const Model& model);
    // The estimate made ahead, when it was made from this network.
    std::optional<StepEstimate> take(const SpringNetwork& network);

private:
    struct Run;
    std::unique_ptr<Run> run_;
};

// Fills in the total mass and the longest stable time step of the body's
// spring network (every defined mass with its template's mass, every
// spring with its template's k and damp, at the masses' positions), and
// warns at the dt line when dt is longer than that step. `ahead` may hold
// the estimate made already.
void check_time_step(const Model& model, PhysicsReport& report, Diagnostics& diagnostics, StepAhead* ahead = nullptr);

}  // namespace check
