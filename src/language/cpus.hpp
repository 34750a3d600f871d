#pragma once

namespace language {

// The CPUs the calling thread may run on, and so the threads it should
// start: its affinity mask, which taskset and cgroups narrow, rather than
// the machine's count. At least 1.
unsigned usable_cpus();

// Names the calling thread, as tools that list a process's threads show it
// (up to 15 bytes); does nothing where threads have no names.
void name_thread(const char* name);

}  // namespace language
