/*
 * Keeps a single terminal line up to date by overwriting it, with `written_` recording whether
 * there is anything to erase at destruction.
 */
#include "check/cli/simulation_progress.hpp"

namespace check {

SimulationProgressLine::SimulationProgressLine(std::FILE* out, bool shown, const char* program,
                                               std::chrono::milliseconds after)
    : out_(out), shown_(shown), program_(program), after_(after)
{
}

SimulationProgressLine::~SimulationProgressLine()
{
    if (written_) {
        std::fprintf(out_, "\r\033[K");
        std::fflush(out_);
    }
}

void SimulationProgressLine::update(std::uint64_t done, std::uint64_t total)
{
    // The clock is read every 64 steps, which cost far less than it.
    if (!shown_ || total == 0 || done % 64 != 0) {
        return;
    }
    const Clock::time_point now = Clock::now();
    // The delay counts from construction; the 100 ms spacing applies only once a line has been
    // written.
    if (now - start_ < after_ || (written_ && now - last_ < std::chrono::milliseconds(100))) {
        return;
    }
    last_ = now;
    written_ = true;
    // The closing escape clears leftovers of a longer earlier line. Multiplying before dividing
    // keeps the integer percentage: 64 of 200 gives 32.
    std::fprintf(out_, "\r%s: simulating, step %llu of %llu (%d%%)\033[K", program_,
                 static_cast<unsigned long long>(done), static_cast<unsigned long long>(total),
                 static_cast<int>(100 * done / total));
    std::fflush(out_);
}

}  // namespace check
