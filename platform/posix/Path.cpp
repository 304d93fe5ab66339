/*
 * Tells absolute paths from relative ones by a leading separator alone, so an empty path is
 * relative.
 */
#include "platform/Path.h"

#include <limits.h>

#include "platform/common/SystemPath.h"

namespace platform {

static_assert(kMaxPathBytes == PATH_MAX);

std::size_t system_path::RootLength(std::wstring_view path) {
  return !path.empty() && path.front() == kPathSeparator ? 1 : 0;
}

bool IsRelative(std::wstring_view path) { return system_path::RootLength(path) == 0; }

}  // namespace platform
