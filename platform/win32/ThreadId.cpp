/*
 * Passes on the system's own numbers for the calling thread and its process.
 */
#include "platform/ThreadId.h"

#include <windows.h>

namespace platform {

std::uint32_t CurrentThreadId() noexcept { return ::GetCurrentThreadId(); }

std::uint32_t CurrentProcessId() noexcept { return ::GetCurrentProcessId(); }

}  // namespace platform
