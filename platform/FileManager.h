#pragma once
// Showing files in the desktop's file manager, and addresses in the user's web browser.
#include <string>
#include <vector>

namespace platform {

// Asks the desktop's file manager to open the folders of `paths` (absolute paths of files) with
// those files selected: on Linux the freedesktop FileManager1 service on the session bus, on
// Windows the Explorer's selection. False when nothing could be asked or the file manager refused;
// the caller may then open the folders itself. Waits a few seconds at most.
bool ShowItemsInFileManager(const std::vector<std::wstring>& paths);

// Opens the web address `url` in the user's browser. Linux: each command of $BROWSER in turn (the
// user's own choice), then the desktop's opener xdg-open. Windows: the shell's "open". No shell
// ever reads the address: it is one whole argument of the program started. True when a program
// could be started (Linux) or the shell took the address (Windows); false when nothing started,
// or when the desktop's opener ended at once with a failure (it found no browser). Waits up to a
// second and a half for the opener's verdict.
bool OpenInBrowser(const std::wstring& url);

// The programs $BROWSER names for `url`, by the desktop convention for that variable: commands
// separated by ':', each split into words at blanks; "%s" in a word stands for the address and
// "%%" for a "%"; a command without "%s" gets the address as its last word. Empty commands are
// left out. Each result is an argument list, the program first.
std::vector<std::vector<std::string>> BrowserCommands(const std::string& browser, const std::string& url);

}  // namespace platform
