#pragma once
// Opening a link address in the user's browser.
#include <functional>
#include <string>

class wxWindow;

namespace ui {

// What a click on a link does with its URL. The windows that show links take one, and open with
// the user's browser when given none; a test program passes one that reports the URL instead.
using LinkOpener = std::function<void(const std::wstring& url)>;

// The product's: the user's browser (platform::OpenInBrowser). Where no browser can be started,
// a small window over the active window shows the address, to be copied into a browser by hand:
// a click must never end in nothing.
void OpenInBrowser(const std::wstring& url);

// Shows `url` in that small window: the address, selected, and Copy, which puts it on the
// clipboard. Returns when the window is closed.
void ShowAddressToOpen(const std::wstring& url, wxWindow* parent);

// Opens `address` with `opener` (the user's browser when empty, see OpenInBrowser) when it is a
// URL (IsUrl); does nothing otherwise. Returns whether it was a URL.
bool OpenLink(const std::wstring& address, const LinkOpener& opener = {});

}  // namespace ui
