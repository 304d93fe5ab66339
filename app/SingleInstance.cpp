#include "app/SingleInstance.h"

#include <wx/app.h>
#include <wx/toplevel.h>

#include "app/Seams.h"
#include "platform/SingleInstance.h"
#include "ui/Present.h"

namespace app {

namespace {
// Touched on the main thread only: the guard's thread reaches it through the event loop.
wxTopLevelWindow* g_mainWindow = nullptr;
}  // namespace

bool EnsureSingleInstance() {
  return platform::ClaimInstance(InstanceName()) != platform::InstanceRole::Second;
}

void PublishMainWindow(wxTopLevelWindow* window) {
  g_mainWindow = window;
  if (window == nullptr) {
    platform::SetShowRequestHandler(nullptr);
    return;
  }
  platform::SetShowRequestHandler([] {
    if (wxTheApp == nullptr) return;
    wxTheApp->CallAfter([] {
      if (g_mainWindow != nullptr) ui::PresentWindow(g_mainWindow);
    });
  });
}

void CloseSingleInstance() {
  g_mainWindow = nullptr;
  platform::ReleaseInstance();
}

}  // namespace app
