#include "platform/Clock.h"

#include <windows.h>

namespace platform {

// The tick count advances with the system timer (10 to 16 ms): coarse and cheap, as asked.
std::int64_t CoarseMilliseconds() { return static_cast<std::int64_t>(::GetTickCount64()); }

}  // namespace platform
