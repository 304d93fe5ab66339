#pragma once
// Opening a link address in the user's browser.
#include <functional>
#include <string>

namespace ui {

// Opens `address` with the desktop's default browser when it is a URL (IsUrl); does nothing
// otherwise. Returns whether it was a URL. A failure of the browser is ignored.
bool OpenLink(const std::wstring& address);

// Replaces what OpenLink does with a URL (for example to print it instead); an empty function
// restores the default browser. Used by test programs so that no browser starts.
void SetLinkOpener(std::function<void(const std::wstring&)> opener);

}  // namespace ui
