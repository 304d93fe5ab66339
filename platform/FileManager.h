#pragma once
// Showing files in the desktop's file manager.
#include <string>
#include <vector>

namespace platform {

// Asks the desktop's file manager to open the folders of `paths` (absolute paths of files) with
// those files selected: on Linux the freedesktop FileManager1 service on the session bus, on
// Windows the Explorer's selection. False when nothing could be asked or the file manager refused;
// the caller may then open the folders itself. Waits a few seconds at most.
bool ShowItemsInFileManager(const std::vector<std::wstring>& paths);

}  // namespace platform
