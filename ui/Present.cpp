#include "ui/Present.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <wx/toplevel.h>

namespace ui {

namespace {
GtkWindow* GtkWindowOf(wxTopLevelWindow* window) {
  GtkWidget* widget = window != nullptr ? window->GetHandle() : nullptr;
  return widget != nullptr && GTK_IS_WINDOW(widget) ? GTK_WINDOW(widget) : nullptr;
}

// The time to put on an activation request. Outside an input event there is no event time, and
// GDK_CURRENT_TIME counts as "long ago" for focus-stealing prevention: on X11 the server's own
// clock is what the window manager compares with the user's last input.
guint32 PresentTime(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
  gtk_widget_realize(GTK_WIDGET(window));
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdkWindow != nullptr && GDK_IS_X11_WINDOW(gdkWindow)) return gdk_x11_get_server_time(gdkWindow);
#endif
  return gtk_get_current_event_time();
}
}  // namespace

void PrepareToPresent(wxTopLevelWindow* window) {
  GtkWindow* gtkWindow = GtkWindowOf(window);
  if (gtkWindow == nullptr) return;
#ifdef GDK_WINDOWING_X11
  // A window that is about to appear: the window manager focuses a new window whose user time is
  // newer than the user's last input elsewhere.
  const guint32 time = PresentTime(gtkWindow);
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(gtkWindow));
  if (gdkWindow != nullptr && GDK_IS_X11_WINDOW(gdkWindow)) gdk_x11_window_set_user_time(gdkWindow, time);
#endif
}

void PresentWindow(wxTopLevelWindow* window) {
  GtkWindow* gtkWindow = GtkWindowOf(window);
  if (gtkWindow == nullptr) return;
  if (!window->IsShown()) PrepareToPresent(window);
  if (window->IsIconized()) window->Iconize(false);
  window->Show();
  window->Raise();
  gtk_window_present_with_time(gtkWindow, PresentTime(gtkWindow));
}

}  // namespace ui
