// The CPUs the process may use, on a kernel with more CPUs than a cpu_set_t
// holds: sched_getaffinity is refused with EINVAL for any mask too small,
// and usable_cpus asks again with masks twice as large, up to 65536 CPUs.
// The kernel is played here by a sched_getaffinity of the test's own, which
// the program's calls reach before the C library's.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <cerrno>
#include <cstddef>

#include "language/cpus.hpp"

namespace {

// The kernel played: its CPUs (0: the real kernel answers), those the
// process may use, and the errno a mask too small is refused with.
struct PlayedKernel {
    int cpus = 0;
    int allowed = 0;
    int refusal = EINVAL;
};
PlayedKernel played;

}  // namespace

extern "C" int sched_getaffinity(pid_t pid, std::size_t size, cpu_set_t* set) noexcept
{
    if (played.cpus == 0) {
        using Real = int (*)(pid_t, std::size_t, cpu_set_t*);
        static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "sched_getaffinity"));
        return real(pid, size, set);
    }
    if (size < CPU_ALLOC_SIZE(played.cpus)) {
        errno = played.refusal;
        return -1;
    }
    CPU_ZERO_S(size, set);
    for (int cpu = 0; cpu < played.allowed; ++cpu) {
        CPU_SET_S(static_cast<std::size_t>(cpu), size, set);
    }
    return 0;
}

namespace {

class Kernel {
public:
    Kernel(int cpus, int allowed, int refusal = EINVAL) { played = {cpus, allowed, refusal}; }
    ~Kernel() { played = {}; }
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;
};

TEST(UsableCpus, AskedAgainWithMasksLargeEnough)
{
    struct Case {
        int cpus, allowed;
        unsigned usable;
    };
    const Case cases[] = {
        {2 * CPU_SETSIZE, 3, 3},  // the first mask asked again holds them
        {5000, 7, 7},
        {1 << 16, 2, 2},          // the largest mask asked for
        {(1 << 16) + 1, 2, 1},    // beyond it: one
        {2 * CPU_SETSIZE, 0, 1},  // none allowed reads as one
    };
    for (const Case& c : cases) {
        const Kernel kernel(c.cpus, c.allowed);
        EXPECT_EQ(language::usable_cpus(), c.usable) << c.cpus << " CPUs";
    }
    // A refusal for another reason than the mask's size is not asked again.
    const Kernel refusing(2 * CPU_SETSIZE, 3, EPERM);
    EXPECT_EQ(language::usable_cpus(), 1u);
}

// The real kernel answers when none is played.
TEST(UsableCpus, TheRealKernelsCount)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    EXPECT_EQ(language::usable_cpus(), static_cast<unsigned>(CPU_COUNT(&set)));
}

}  // namespace
