#pragma once

#include <new>
#include <system_error>

namespace common {

// Whether a system error says that memory ran out: a thread the system
// could not start (its stack is memory too), or memory it could not give.
inline bool lack_of_memory(const std::system_error& error)
{
    return error.code() == std::errc::resource_unavailable_try_again || error.code() == std::errc::not_enough_memory;
}

// Runs `run` and gives its status. Where memory runs out on the way, as an
// allocation that fails or a thread that cannot start (on this thread or
// on one whose failure reaches it), what was built is given back as the
// stack unwinds, and `ran_out` says so and gives the status instead.
template <typename Run, typename RanOut>
int unless_out_of_memory(const Run& run, const RanOut& ran_out)
{
    try {
        return run();
    } catch (const std::bad_alloc&) {
        return ran_out();
    } catch (const std::system_error& error) {
        if (!lack_of_memory(error)) {
            throw;
        }
        return ran_out();
    }
}

}  // namespace common
