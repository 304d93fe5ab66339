#pragma once
// The desktop's type name of a file extension ("PDF document"), as file managers show it.
#include <string>
#include <string_view>

namespace platform {

// `extension` includes its dot (".pdf") or is empty. Decided from the name alone: nothing on disk
// is read. Empty when the desktop has no description. Thread-safe; may be slow on its first call.
std::wstring TypeNameOfExtension(std::wstring_view extension);

}  // namespace platform
