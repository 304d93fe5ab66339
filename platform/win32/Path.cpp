/*
 * Measures the root at the start of a Windows path and from its length tells whether the path is
 * relative.
 */
#include "platform/Path.h"

#include "platform/common/SystemPath.h"

namespace platform {

std::size_t system_path::RootLength(std::wstring_view p) {
  // The prefix adds its four characters to the root behind it: "\\?\C:" gives 4 + 2 = 6.
  if (p.starts_with(L"\\\\?\\")) return 4 + RootLength(p.substr(4));
  if (p.size() >= 2 && p[1] == L':' && ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z')))
    return p.size() >= 3 && p[2] == kPathSeparator ? 3 : 2;
  if (!p.empty() && p[0] == kPathSeparator) return 1;
  return 0;
}

bool IsRelative(std::wstring_view path) {
  const std::size_t root = system_path::RootLength(path);
  return root == 0 || root == 2;  // "C:x" is relative to that drive's current folder
}

}  // namespace platform
