#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace check {

// Shows a simulation's progress on a terminal: nothing for the first
// second, then the share done on one line, rewritten at most ten times a
// second and cleared at the end.
class SimulationProgressLine {
public:
    SimulationProgressLine(std::FILE* out, bool shown, const char* program);
    SimulationProgressLine(const SimulationProgressLine&) = delete;
    SimulationProgressLine& operator=(const SimulationProgressLine&) = delete;
    ~SimulationProgressLine();

    void update(std::uint64_t done, std::uint64_t total);

private:
    using Clock = std::chrono::steady_clock;
    std::FILE* out_;
    bool shown_;
    const char* program_;
    Clock::time_point start_ = Clock::now(), last_{};
    bool written_ = false;
};

}  // namespace check
