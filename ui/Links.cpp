#include "ui/Links.h"

#include <functional>

#include <wx/log.h>
#include <wx/utils.h>

#include "ui/SkinText.h"
#include "ui/testing/LinksProbe.h"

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
    // A browser that cannot be started is not the user's concern here: the toolkit would show its
    // "Open Error" box, so its log is silenced for the call.
    wxLogNull silence;
    wxLaunchDefaultBrowser(wxString(address));
  }
  return true;
}

void SetLinkOpener(std::function<void(const std::wstring&)> opener) { Opener() = std::move(opener); }

}  // namespace ui
