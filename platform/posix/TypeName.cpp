#include "platform/TypeName.h"

#include <gio/gio.h>

#include "platform/Text.h"

namespace platform {

std::wstring TypeNameOfExtension(std::wstring_view extension) {
  // A name made of the extension alone ("x.pdf"), so the guess goes by the name's suffix. An empty
  // extension gives a name without a suffix, which the desktop calls a plain or unknown file.
  const std::string name = "x" + ToFsBytes(extension);
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, &uncertain);
  if (!type) return {};
  gchar* description = g_content_type_get_description(type);
  g_free(type);
  if (!description) return {};
  std::wstring result = FromUtf8(description);
  g_free(description);
  return result;
}

}  // namespace platform
