#include "platform/Environment.h"

#include <limits.h>
#include <stdlib.h>

#include "platform/Text.h"
#include "platform/common/SystemEnvironment.h"

namespace platform {

std::wstring TempPath() {
  const char* dir = ::getenv("TMPDIR");
  std::string path = (dir != nullptr && dir[0] == '/') ? dir : "/tmp";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return FromFsBytes(path);
}

namespace system_environment {

const std::size_t kMaxLength = PATH_MAX - 1;

std::optional<std::wstring> Value(std::wstring_view name) {
  const std::string key = ToFsBytes(name);
  // A name with "=" or NUL in it can never be set; getenv would misread it.
  if (key.find('=') != std::string::npos || key.find('\0') != std::string::npos) return std::nullopt;
  if (const char* v = ::getenv(key.c_str())) return FromFsBytes(v);
  return std::nullopt;
}

}  // namespace system_environment

}  // namespace platform
