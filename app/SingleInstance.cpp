#include "app/SingleInstance.h"

#include <cstdint>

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
    platform::PublishInstanceWindow(0, nullptr);
    return;
  }
  // The native handle serves where a later copy brings the window forward itself; the handler
  // where this copy is asked to do it.
  platform::PublishInstanceWindow(reinterpret_cast<std::uintptr_t>(window->GetHandle()), [] {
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
