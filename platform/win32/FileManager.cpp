#include "platform/FileManager.h"

namespace platform {

// Not yet asked of Explorer (a selection through the shell): the caller opens each folder instead.
bool ShowItemsInFileManager(const std::vector<std::wstring>&) { return false; }

}  // namespace platform
