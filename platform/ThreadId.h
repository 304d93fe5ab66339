#pragma once
// The operating system's id of the calling thread.
//
// A 32-bit number that names the thread for as long as it runs (the kernel's thread id on Linux,
// which is also what ps, top and /proc show). Asked of the kernel at every call, so a forked
// child reports its own id.
#include <cstdint>

namespace platform {

std::uint32_t CurrentThreadId() noexcept;

}  // namespace platform
