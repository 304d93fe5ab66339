#include "platform/WindowManager.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace platform {

namespace {
GtkWindow* GtkWindowOf(void* window) {
  GtkWidget* widget = static_cast<GtkWidget*>(window);
  return widget != nullptr && GTK_IS_WINDOW(widget) ? GTK_WINDOW(widget) : nullptr;
}

void AllowCloseAndMinimise(GtkWidget* widget, gpointer) {
  GdkWindow* gdkWindow = gtk_widget_get_window(widget);
  if (gdkWindow == nullptr) return;
  // Runs after the toolkit's own realize handler, which announces the frameless window's
  // functions as "move" only.
  gdk_window_set_functions(gdkWindow, static_cast<GdkWMFunction>(GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE |
                                                                 GDK_FUNC_CLOSE));
}

// The time to put on an activation request. Outside an input event there is no event time, and
// GDK_CURRENT_TIME counts as "long ago" for focus-stealing prevention: on X11 the server's own
// clock is what the window manager compares with the user's last input.
guint32 ActivationTime(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
  gtk_widget_realize(GTK_WIDGET(window));
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdkWindow != nullptr && GDK_IS_X11_WINDOW(gdkWindow)) return gdk_x11_get_server_time(gdkWindow);
#endif
  return gtk_get_current_event_time();
}
}  // namespace

void MakeApplicationWindow(void* window) {
  GtkWindow* gtkWindow = GtkWindowOf(window);
  if (gtkWindow == nullptr) return;
  GtkWidget* widget = GTK_WIDGET(gtkWindow);
  // A normal window, not a dialog's window type, so task bars and switchers list it.
  gtk_window_set_type_hint(gtkWindow, GDK_WINDOW_TYPE_HINT_NORMAL);
  g_signal_connect_after(widget, "realize", G_CALLBACK(AllowCloseAndMinimise), nullptr);
  // The toolkit announces the functions again when it shows the window; come after it there too.
  g_signal_connect(widget, "map", G_CALLBACK(AllowCloseAndMinimise), nullptr);
  if (gtk_widget_get_realized(widget)) AllowCloseAndMinimise(widget, nullptr);
}

void BeginWindowMove(void* window, int screenX, int screenY) {
  GtkWindow* gtkWindow = GtkWindowOf(window);
  if (gtkWindow == nullptr) return;
  // The window manager moves it (through _NET_WM_MOVERESIZE on X11, or GTK's own emulation
  // without a window manager; on Wayland too). The time stamp of the press being handled lets it
  // pair the move with that press.
  gtk_window_begin_move_drag(gtkWindow, 1, screenX, screenY, gtk_get_current_event_time());
}

void PrepareToActivate(void* window) {
  GtkWindow* gtkWindow = GtkWindowOf(window);
  if (gtkWindow == nullptr) return;
#ifdef GDK_WINDOWING_X11
  // A window that is about to appear: the window manager focuses a new window whose user time is
  // newer than the user's last input elsewhere.
  const guint32 time = ActivationTime(gtkWindow);
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(gtkWindow));
  if (gdkWindow != nullptr && GDK_IS_X11_WINDOW(gdkWindow)) gdk_x11_window_set_user_time(gdkWindow, time);
#endif
}

void ActivateWindow(void* window) {
  GtkWindow* gtkWindow = GtkWindowOf(window);
  if (gtkWindow == nullptr) return;
  gtk_window_present_with_time(gtkWindow, ActivationTime(gtkWindow));
}

}  // namespace platform
