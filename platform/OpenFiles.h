#pragma once
// How many handles (file descriptors) the process may hold at once, and how many it holds: a walk
// that keeps one handle per open folder fits its depth to what is left.
//
// Contract
//   - OpenFileLimit(): the number of handles the process may hold (Linux: the soft limit of open
//     file descriptors, RLIMIT_NOFILE). SIZE_MAX where the system sets no such limit (Windows, or
//     an unlimited soft limit).
//   - OpenFileCount(): how many the process holds now; 0 where the system cannot tell. A figure
//     of one moment: other threads open and close their own.
//   - IsOutOfHandles(code): whether the error code says that the process (or the whole system)
//     has no handle left to give (EMFILE, ENFILE; on Windows ERROR_TOO_MANY_OPEN_FILES), so that
//     the same open may work once some handle has been let go.
#include <cstddef>
#include <cstdint>

namespace platform {

std::size_t OpenFileLimit();
std::size_t OpenFileCount();
bool IsOutOfHandles(std::uint32_t code);

}  // namespace platform
