#pragma once

namespace language {

// The CPUs the calling thread may run on, and so the threads it should
// start: its affinity mask, which taskset and cgroups narrow, rather than
// the machine's count. At least 1.
unsigned usable_cpus();

}  // namespace language
