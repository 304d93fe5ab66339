#pragma once
// Opening a link address in the user's browser.
#include <functional>
#include <string>

namespace ui {

// What a click on a link does with its URL. The windows that show links take one, and open with
// the desktop's default browser when given none; a test program passes one that reports the URL
// instead.
using LinkOpener = std::function<void(const std::wstring& url)>;

// The product's: the desktop's default browser. A failure of the browser is ignored.
void OpenInBrowser(const std::wstring& url);

// Opens `address` with `opener` (the default browser when empty) when it is a URL (IsUrl); does
// nothing otherwise. Returns whether it was a URL.
bool OpenLink(const std::wstring& address, const LinkOpener& opener = {});

}  // namespace ui
