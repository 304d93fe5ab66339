#pragma once
// Paths handed to the system in the form that takes any length, and file times.
#include <windows.h>

#include <cstdint>
#include <string>

namespace platform {

// "C:\a" -> "\\?\C:\a", "\\server\share\a" -> "\\?\UNC\server\share\a"; a path already in that
// form, or a relative one, stays as it is. The "\\?\" form is taken as it stands (no "." or ".."
// resolved, no "/" turned into "\"), which is what a walk that builds its own paths wants.
inline std::wstring LongPathForm(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0) return path;
  if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') return L"\\\\?\\UNC\\" + path.substr(2);
  if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') return L"\\\\?\\" + path;
  if (path.size() == 2 && path[1] == L':') return L"\\\\?\\" + path + L"\\";
  return path;
}

// A FILETIME (100-ns steps since 1601) as seconds and nanoseconds since 1970.
inline void FromFileTime(std::uint32_t low, std::uint32_t high, std::int64_t& seconds,
                         std::int32_t& nanoseconds) {
  const std::int64_t ticks = static_cast<std::int64_t>((std::uint64_t{high} << 32) | low) - 116444736000000000LL;
  seconds = ticks >= 0 ? ticks / 10000000 : -((-ticks + 9999999) / 10000000);
  nanoseconds = static_cast<std::int32_t>((ticks - seconds * 10000000) * 100);
}

}  // namespace platform
