#include "platform/Environment.h"

#include <windows.h>
// windows.h names its own function so; ours is the one declared in the header.
#undef ExpandEnvironmentStrings

#include <vector>

#include "platform/common/SystemEnvironment.h"

namespace platform {

std::wstring TempPath() {
  std::vector<wchar_t> buf(MAX_PATH + 1);
  DWORD n = ::GetTempPathW(static_cast<DWORD>(buf.size()), buf.data());
  if (n >= buf.size()) {
    buf.resize(n + 1);
    n = ::GetTempPathW(static_cast<DWORD>(buf.size()), buf.data());
  }
  std::wstring path = n == 0 || n >= buf.size() ? std::wstring(L"C:\\") : std::wstring(buf.data(), n);
  // "C:\Users\Ann\AppData\Local\Temp\" -> "...\Temp"; a drive's root keeps its separator.
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return path;
}

namespace system_environment {

const std::size_t kMaxLength = 32766;  // the longest path Windows takes

// Windows itself ignores the case of names.
std::optional<std::wstring> Value(std::wstring_view name) {
  const std::wstring key(name);
  if (key.find(L'=') != std::wstring::npos || key.find(L'\0') != std::wstring::npos) return std::nullopt;
  const DWORD size = ::GetEnvironmentVariableW(key.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD got = ::GetEnvironmentVariableW(key.c_str(), value.data(), size);
  if (got >= size) return std::nullopt;
  value.resize(got);
  return value;
}

}  // namespace system_environment

}  // namespace platform
