/*
 * Counts the CPUs the calling thread may run on, giving 1 when the count cannot be had, and names
 * the calling thread.
 */
#include "language/cpus.hpp"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace language {

unsigned usable_cpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    }
    // A kernel with more CPUs than a cpu_set_t holds: larger masks, until
    // one holds them all.
    for (int cpus = 2 * CPU_SETSIZE; cpus <= (1 << 16) && errno == EINVAL; cpus *= 2) {
        cpu_set_t* wide = CPU_ALLOC(cpus);
        if (wide == nullptr) {
            break;
        }
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, wide);
        const bool got = sched_getaffinity(0, size, wide) == 0;
        // Kept because CPU_FREE may change errno, and the loop goes on only while it is EINVAL,
        // the answer to a mask too small.
        const int error = errno;
        const int count = got ? CPU_COUNT_S(size, wide) : 0;
        CPU_FREE(wide);
        if (got) {
            return static_cast<unsigned>(std::max(1, count));
        }
        errno = error;
    }
    return 1;
}

void name_thread(const char* name)
{
#ifdef __linux__
    // Linux takes at most 15 characters; a longer name is refused and the old one stays.
    pthread_setname_np(pthread_self(), name);
#else
    (void)name;
#endif
}

}  // namespace language
