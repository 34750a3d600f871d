#pragma once

namespace common {

// Fixes the size from which the allocator maps a block of its own, and so
// gives it back to the system when it is freed. The C library's own
// threshold rises with each such block freed, and a reader that frees its
// large arrays as it goes would otherwise keep them in its heap at the
// peak. Where the C library has no such setting, nothing.
void fix_mapping_threshold();

}  // namespace common
