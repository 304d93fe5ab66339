#include "platform/Environment.h"

#include <limits.h>
#include <stdlib.h>

#include "platform/Text.h"

namespace platform {

std::wstring TempPath() {
  const char* dir = ::getenv("TMPDIR");
  std::string path = (dir != nullptr && dir[0] == '/') ? dir : "/tmp";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return FromFsBytes(path);
}

std::optional<std::wstring> ExpandEnvironmentStrings(std::wstring_view text) {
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
    const std::wstring_view name = text.substr(open + 1, close - open - 1);
    std::optional<std::wstring> value;
    if (!name.empty()) {
      const std::string key = ToFsBytes(name);
      // A name with "=" or NUL in it can never be set; getenv would misread it.
      if (key.find('=') == std::string::npos && key.find('\0') == std::string::npos) {
        if (const char* v = ::getenv(key.c_str()))
          value = FromFsBytes(v);
        else if (key == "TEMP")
          value = TempPath();
      }
    }
    if (value) {
      out.append(*value);
    } else {
      out.append(text.substr(open, close - open + 1));
    }
    at = close + 1;
  }
  if (out.size() >= PATH_MAX) return std::nullopt;
  return out;
}

}  // namespace platform
