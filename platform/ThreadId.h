#pragma once
// The operating system's ids of the calling thread and process.
//
// A 32-bit number that names the thread for as long as it runs (the kernel's thread id on Linux,
// which is also what ps, top and /proc show). Asked of the kernel at every call, so a forked
// child reports its own id.
#include <cstdint>

namespace platform {

std::uint32_t CurrentThreadId() noexcept;

// The operating system's id of the calling process (asked at every call, as above).
std::uint32_t CurrentProcessId() noexcept;

}  // namespace platform
