#pragma once
// Showing files in the desktop's file manager.
#include <string>
#include <vector>

namespace platform {

// Asks the desktop's file manager to open the folders of `paths` with those files selected (the
// freedesktop FileManager1 service on the session bus). False when there is no such service or it
// refused; nothing is started then. Waits a few seconds at most.
bool ShowItemsInFileManager(const std::vector<std::wstring>& paths);

}  // namespace platform
