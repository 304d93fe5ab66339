#include "ui/Links.h"

#include <wx/utils.h>

#include "ui/SkinText.h"

namespace ui {

namespace {
std::function<void(const std::wstring&)>& Opener() {
  static std::function<void(const std::wstring&)> opener;
  return opener;
}
}  // namespace

bool OpenLink(const std::wstring& address) {
  if (!IsUrl(address)) return false;
  if (Opener()) {
    Opener()(address);
  } else {
    wxLaunchDefaultBrowser(wxString(address));
  }
  return true;
}

void SetLinkOpener(std::function<void(const std::wstring&)> opener) { Opener() = std::move(opener); }

}  // namespace ui
