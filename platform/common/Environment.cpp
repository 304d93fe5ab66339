/*
 * Expands %NAME% references in one pass from left to right; inserted values are not scanned again.
 */
#include "platform/Environment.h"

#include "platform/common/SystemEnvironment.h"

namespace platform {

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
      value = system_environment::Value(name);
      if (!value && name == L"TEMP") value = TempPath();
    }
    if (value) {
      out.append(*value);
    } else {
      // An unknown or empty name stays as written, percent signs included, so "%%" remains "%%".
      out.append(text.substr(open, close - open + 1));
    }
    // The closing percent is used up even after a failed lookup: with A unknown, "%A%B%" never
    // looks up B.
    at = close + 1;
  }
  if (out.size() > system_environment::kMaxLength) return std::nullopt;
  return out;
}

}  // namespace platform
