#include "platform/OpenFiles.h"

#include <windows.h>

#include <cstdint>

namespace platform {

// A process's handles are bounded only by its memory; a walk's listings hold none open.
std::size_t OpenFileLimit() { return SIZE_MAX; }

std::size_t OpenFileCount() {
  DWORD count = 0;
  return ::GetProcessHandleCount(::GetCurrentProcess(), &count) ? count : 0;
}

bool IsOutOfHandles(std::uint32_t code) {
  return code == ERROR_TOO_MANY_OPEN_FILES || code == ERROR_NO_SYSTEM_RESOURCES;
}

}  // namespace platform
