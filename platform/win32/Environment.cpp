#include "platform/Environment.h"

#include <windows.h>
// windows.h names its own function so; ours is the one declared in the header.
#undef ExpandEnvironmentStrings

#include <vector>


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

std::optional<std::wstring> ExpandEnvironmentStrings(std::wstring_view text) {
  // The same rule as on Linux, on the wide environment: names are looked up as given (Windows
  // itself ignores their case).
  std::wstring out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find(L'%', at);
    if (open == std::wstring_view::npos) {
      out.append(text.substr(at));
      break;
    }
    out.append(text.substr(at, open - at));
    const std::size_t close = text.find(L'%', open + 1);
    if (close == std::wstring_view::npos) {
      out.append(text.substr(open));
      break;
    }
    const std::wstring name(text.substr(open + 1, close - open - 1));
    std::optional<std::wstring> value;
    if (!name.empty() && name.find(L'=') == std::wstring::npos && name.find(L'\0') == std::wstring::npos) {
      const DWORD size = ::GetEnvironmentVariableW(name.c_str(), nullptr, 0);
      if (size > 0) {
        std::wstring v(size, L'\0');
        const DWORD got = ::GetEnvironmentVariableW(name.c_str(), v.data(), size);
        if (got < size) {
          v.resize(got);
          value = std::move(v);
        }
      } else if (name == L"TEMP") {
        value = TempPath();
      }
    }
    if (value)
      out.append(*value);
    else
      out.append(text.substr(open, close - open + 1));
    at = close + 1;
  }
  if (out.size() >= 32767) return std::nullopt;  // the longest path Windows takes
  return out;
}

}  // namespace platform
