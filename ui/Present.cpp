/*
 * Shows a window and asks for its activation, marking a hidden one beforehand.
 */
#include "ui/Present.h"

#include <wx/toplevel.h>

#include "platform/WindowManager.h"

namespace ui {

void PrepareToPresent(wxTopLevelWindow* window) {
  if (window != nullptr) platform::PrepareToActivate(window->GetHandle());
}

void PresentWindow(wxTopLevelWindow* window) {
  if (window == nullptr || window->GetHandle() == nullptr) return;
  // Must precede Show: the mark takes effect as the window appears.
  if (!window->IsShown()) PrepareToPresent(window);
  if (window->IsIconized()) window->Iconize(false);
  window->Show();
  window->Raise();
  platform::ActivateWindow(window->GetHandle());
}

}  // namespace ui
