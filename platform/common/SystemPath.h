#pragma once
// What the path rules (common/Path.cpp) ask of each system: where the root at a path's start ends.
// The separator itself is kPathSeparator (platform/Path.h).
#include <cstddef>
#include <string_view>

namespace platform::system_path {

// The length of the root at the start of `path`, 0 when it has none. Linux: "/" 1. Windows:
// "C:\" 3, "C:" 2, "\\?\C:\" 7, "\" 1; a UNC path ("\\server\share\...") has only its first "\"
// as its root, its server and share count as components.
std::size_t RootLength(std::wstring_view path);

}  // namespace platform::system_path
