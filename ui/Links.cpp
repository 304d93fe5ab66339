#include "ui/Links.h"

#include <wx/log.h>
#include <wx/utils.h>

#include "ui/SkinText.h"

namespace ui {

void OpenInBrowser(const std::wstring& url) {
  // A browser that cannot be started is not the user's concern here: the toolkit would show its
  // "Open Error" box, so its log is silenced for the call.
  wxLogNull silence;
  wxLaunchDefaultBrowser(wxString(url));
}

bool OpenLink(const std::wstring& address, const LinkOpener& opener) {
  if (!IsUrl(address)) return false;
  if (opener)
    opener(address);
  else
    OpenInBrowser(address);
  return true;
}

}  // namespace ui
