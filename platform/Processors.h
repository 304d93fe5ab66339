#pragma once
// How many processors this process may run on, so that a pool of helper threads is sized by what
// the scan can really use rather than by what the machine has: a scan held to two cores (taskset,
// a container's CPU set, a job object) gets two cores' worth of helpers.
//
// Contract
//   - UsableProcessors(): the processors in the process's affinity set (Linux: sched_getaffinity;
//     Windows: the process's affinity mask), at least 1. Where the system cannot tell, the
//     machine's count (std::thread::hardware_concurrency), or 1.
//   - RunnableThreads(): how many threads of the whole system are running or ready to run at
//     this moment (Linux: procs_running of /proc/stat, the caller included), so that a pool can
//     leave out the cores others keep busy; 0 where the system cannot tell (Windows).
//   - OthersRunningHere(): of those, the caller left out, the share that falls on the processors
//     this process may use, taking them as spread evenly over the machine's online processors
//     (the system tells no count per processor): a scan held to two cores of a busy machine is
//     not told the whole machine's load. 0 where the system cannot tell.
#include <cstddef>

namespace platform {

std::size_t UsableProcessors();
std::size_t RunnableThreads();
std::size_t OthersRunningHere();

}  // namespace platform
