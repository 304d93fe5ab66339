/*
 * Finds the top-level window that holds a control and asks the platform to move it from the press
 * point.
 */
#include "ui/WindowMove.h"

#include <wx/event.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "platform/WindowManager.h"

namespace ui {

void BeginWindowMove(wxWindow* window, const wxMouseEvent& press) {
  wxWindow* top = wxGetTopLevelParent(window);
  if (top == nullptr || !top->IsShown()) return;
  // The event position is relative to `window`, so `window` and not `top` must convert it.
  const wxPoint pointer = window->ClientToScreen(press.GetPosition());
  platform::BeginWindowMove(top->GetHandle(), pointer.x, pointer.y);
}

}  // namespace ui
