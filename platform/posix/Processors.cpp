/*
 * Counts the processors this process may run on, and estimates how many other threads compete for
 * them by scaling the machine's count of running threads to that share.
 */
#include "platform/Processors.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

namespace platform {

std::size_t UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<std::size_t>(n);
  }
  // hardware_concurrency may return 0 when it does not know.
  return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t RunnableThreads() {
  const int fd = open("/proc/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  // The line comes after one line per processor; a machine of 4,096 of them fits.
  static constexpr std::size_t kSize = 1 << 19;
  std::unique_ptr<char[]> buffer(new char[kSize + 1]);
  std::size_t used = 0;
  for (ssize_t n; used < kSize && (n = read(fd, buffer.get() + used, kSize - used)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    used += static_cast<std::size_t>(n);
  }
  close(fd);
  buffer[used] = '\0';
  // The leading newline lets the name match only at the start of a line.
  const char* at = std::strstr(buffer.get(), "\nprocs_running ");
  if (!at) return 0;
  return static_cast<std::size_t>(std::strtoul(at + std::strlen("\nprocs_running "), nullptr, 10));
}

std::size_t OthersRunningHere() {
  const std::size_t running = RunnableThreads();
  // One of them is the calling thread; 0 means that the count could not be had.
  if (running <= 1) return 0;
  const std::size_t usable = UsableProcessors();
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  const std::size_t all = std::max(usable, online > 0 ? static_cast<std::size_t>(online) : usable);
  // Rounded to the nearest: 8 running, 4 usable of 16 gives (7 * 4 + 8) / 16 = 2.
  return ((running - 1) * usable + all / 2) / all;
}

}  // namespace platform
