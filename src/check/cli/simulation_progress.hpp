#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace check {

// Shows a simulation's progress on a terminal: nothing for the first
// second (`after`), then the steps done on one line, rewritten at most ten
// times a second and cleared at the end. Not `shown`, it writes nothing.
class SimulationProgressLine {
public:
    SimulationProgressLine(std::FILE* out, bool shown, const char* program,
                           std::chrono::milliseconds after = std::chrono::seconds(1));
    SimulationProgressLine(const SimulationProgressLine&) = delete;
    SimulationProgressLine& operator=(const SimulationProgressLine&) = delete;
    ~SimulationProgressLine();

    void update(std::uint64_t done, std::uint64_t total);

private:
    using Clock = std::chrono::steady_clock;
    std::FILE* out_;
    bool shown_;
    const char* program_;
    std::chrono::milliseconds after_;
    Clock::time_point start_ = Clock::now(), last_{};
    bool written_ = false;
};

}  // namespace check
