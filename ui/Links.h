#pragma once
// Opening a link address in the user's browser.
#include <string>

namespace ui {

// Opens `address` with the desktop's default browser when it is a URL (IsUrl); does nothing
// otherwise. Returns whether it was a URL. A failure of the browser is ignored.
bool OpenLink(const std::wstring& address);

}  // namespace ui
