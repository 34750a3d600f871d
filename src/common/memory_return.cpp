#include "common/memory_return.hpp"

#include <cstdlib>  // defines __GLIBC__ for the C library that has it

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace common {

void fix_mapping_threshold()
{
#if defined(__GLIBC__)
    // The library's starting value, below a piece of input: a block mapped
    // anew costs its page faults again (some 20 ms of system time in a
    // check of a 300 x 300 body), for a third less peak memory in the merge
    // and a tenth less in the checker.
    constexpr int threshold = 128 << 10;
    mallopt(M_MMAP_THRESHOLD, threshold);
#endif
}

}  // namespace common
