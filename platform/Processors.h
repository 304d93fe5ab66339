#pragma once
// How many processors this process may run on, so that a pool of helper threads is sized by what
// the scan can really use rather than by what the machine has: a scan held to two cores (taskset,
// a container's CPU set, a job object) gets two cores' worth of helpers.
//
// Contract
//   - UsableProcessors(): the processors in the process's affinity set (Linux: sched_getaffinity;
//     Windows: the process's affinity mask), at least 1. Where the system cannot tell, the
//     machine's count (std::thread::hardware_concurrency), or 1.
#include <cstddef>

namespace platform {

std::size_t UsableProcessors();

}  // namespace platform
