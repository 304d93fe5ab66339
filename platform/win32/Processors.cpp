#include "platform/Processors.h"

#include <windows.h>

#include <algorithm>
#include <bitset>
#include <thread>

namespace platform {

std::size_t UsableProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
    return std::bitset<sizeof(DWORD_PTR) * 8>(process).count();
  return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t RunnableThreads() { return 0; }  // not told; the walk runs no fact pool here anyway

std::size_t OthersRunningHere() { return 0; }

}  // namespace platform
