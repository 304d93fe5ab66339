/*
 * Asks the system how many descriptors this process may open and how many it has open, and
 * recognizes the errors of running out.
 */
#include "platform/OpenFiles.h"

#include <dirent.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdint>

namespace platform {

std::size_t OpenFileLimit() {
  struct rlimit lim {};
  // A limit that cannot be read counts as none.
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY ||
      lim.rlim_cur >= static_cast<rlim_t>(SIZE_MAX))
    return SIZE_MAX;
  return static_cast<std::size_t>(lim.rlim_cur);
}

std::size_t OpenFileCount() {
  DIR* d = opendir("/proc/self/fd");
  if (!d) return 0;
  std::size_t n = 0;
  while (const struct dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') ++n;
  }
  closedir(d);
  return n > 0 ? n - 1 : 0;  // less the one that lists them
}

// EMFILE is the process's limit, ENFILE the whole system's.
bool IsOutOfHandles(std::uint32_t code) { return code == EMFILE || code == ENFILE; }

}  // namespace platform
