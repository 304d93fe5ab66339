#include "platform/TypeName.h"

#include <gio/gio.h>

#include <mutex>

#include "platform/Text.h"

namespace platform {

std::wstring TypeNameOfExtension(std::wstring_view extension) {
  // One question at a time: GIO's own locks are futexes that the thread sanitizer cannot see,
  // and the window asks from one thread anyway.
  static std::mutex asking;
  const std::lock_guard<std::mutex> lock(asking);
  // A name made of the extension alone ("x.pdf"), so the guess goes by the name's suffix. An empty
  // extension gives a name without a suffix, which the desktop calls a plain or unknown file.
  const std::string name = "x" + ToFsBytes(extension);
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, &uncertain);
  if (type == nullptr) return {};
  gchar* description = g_content_type_get_description(type);
  g_free(type);
  if (description == nullptr) return {};
  std::wstring result = FromUtf8(description);
  g_free(description);
  return result;
}

}  // namespace platform
