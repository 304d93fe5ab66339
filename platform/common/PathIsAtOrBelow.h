#pragma once
// Whether one path lies inside another, by this host's path rules: "/" separated and compared
// byte for byte on Linux; "\" separated and compared without regard to case on Windows. Pure text:
// nothing here touches the file system, so both paths must be absolute and already resolved.
#include <string>
#include <string_view>

#include "platform/Path.h"

namespace platform {

// Windows, the one host whose separator is "\", is also the one whose names ignore case.
constexpr bool kPathsIgnoreCase = kPathSeparatorByte == '\\';

// True when `prefix` is `path` itself or one of its ancestors, compared by whole components
// ("/home" holds "/home/ann" but not "/homer"). A root ("/", "C:\") holds every path below it;
// trailing separators of `prefix` do not count. Both are file-system bytes (platform/Text.h).
bool PathIsAtOrBelow(std::string_view path, std::string_view prefix);

// The form under which two spellings of the same path are equal by these rules (the bytes
// themselves on Linux, case folded on Windows): a key for sets and maps of paths.
std::string PathKey(std::string_view path);

}  // namespace platform
