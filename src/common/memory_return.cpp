#include "common/memory_return.hpp"

#include <cstdlib>  // defines __GLIBC__ for the C library that has it

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace common {

void fix_mapping_threshold()
{
#if defined(__GLIBC__)
    constexpr int threshold = 128 << 10;  // the library's starting value, below a piece of input
    mallopt(M_MMAP_THRESHOLD, threshold);
#endif
}

}  // namespace common
