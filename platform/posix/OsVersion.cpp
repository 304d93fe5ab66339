/*
 * Takes the kernel release string from uname and leaves its parsing to ParseOsRelease.
 */
#include "platform/OsVersion.h"

#include <sys/utsname.h>

namespace platform {

bool QueryOsVersion(OsVersion& version) noexcept {
  struct utsname names {};
  if (::uname(&names) != 0) return false;
  return ParseOsRelease(names.release, version);
}

}  // namespace platform
