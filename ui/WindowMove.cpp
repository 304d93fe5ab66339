#include "ui/WindowMove.h"

#include <gtk/gtk.h>
#include <wx/event.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

namespace ui {

void BeginWindowMove(wxWindow* window, const wxMouseEvent& press) {
  wxWindow* top = wxGetTopLevelParent(window);
  if (top == nullptr || !top->IsShown()) return;
  GtkWidget* widget = top->GetHandle();
  if (widget == nullptr || !GTK_IS_WINDOW(widget)) return;
  const wxPoint pointer = window->ClientToScreen(press.GetPosition());
  // The time stamp of the press being handled lets the window manager pair the move with it.
  gtk_window_begin_move_drag(GTK_WINDOW(widget), 1, pointer.x, pointer.y, gtk_get_current_event_time());
}

}  // namespace ui
