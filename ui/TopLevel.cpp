#include "ui/TopLevel.h"

#include <gtk/gtk.h>
#include <wx/toplevel.h>

namespace ui {

namespace {
void AllowCloseAndMinimise(GtkWidget* widget, gpointer) {
  GdkWindow* gdkWindow = gtk_widget_get_window(widget);
  if (gdkWindow == nullptr) return;
  // Runs after the toolkit's own realize handler, which announces the frameless window's
  // functions as "move" only.
  gdk_window_set_functions(gdkWindow, static_cast<GdkWMFunction>(GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE |
                                                                 GDK_FUNC_CLOSE));
}
}  // namespace

void MakeApplicationWindow(wxTopLevelWindow* window) {
  GtkWidget* widget = window != nullptr ? window->GetHandle() : nullptr;
  if (widget == nullptr || !GTK_IS_WINDOW(widget)) return;
  gtk_window_set_type_hint(GTK_WINDOW(widget), GDK_WINDOW_TYPE_HINT_NORMAL);
  g_signal_connect_after(widget, "realize", G_CALLBACK(AllowCloseAndMinimise), nullptr);
  // The toolkit announces the functions again when it shows the window; come after it there too.
  g_signal_connect(widget, "map", G_CALLBACK(AllowCloseAndMinimise), nullptr);
  if (gtk_widget_get_realized(widget)) AllowCloseAndMinimise(widget, nullptr);
}

}  // namespace ui
