/*
 * Gives monotonic milliseconds, cheap but tick-grained: 2 s and 5,999,999 ns give 2005.
 */
#include "platform/Clock.h"

#include <time.h>

namespace platform {

std::int64_t CoarseMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace platform
