#include "platform/TypeName.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace platform {

// The shell's type name, decided from the extension alone: SHGFI_USEFILEATTRIBUTES makes the
// shell look at no file.
std::wstring TypeNameOfExtension(std::wstring_view extension) {
  if (extension.empty()) return {};
  const std::wstring name = L"x" + std::wstring(extension);
  SHFILEINFOW info{};
  if (!::SHGetFileInfoW(name.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                        SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES))
    return {};
  return info.szTypeName;
}

}  // namespace platform
