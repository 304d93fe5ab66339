#include "platform/Display.h"

#include <gdk/gdk.h>

namespace platform {

bool OpenDisplay(int& argc, char** argv, const char* applicationId) {
  // The application id names the program to the desktop: window class, icon, task bar entry.
  g_set_prgname(applicationId);
  gdk_set_program_class(applicationId);
  // The skinned windows place themselves in pixels, which only X11 lets a program do; on a
  // Wayland desktop that runs X programs, use that.
  gdk_set_allowed_backends("x11,*");
  return gdk_init_check(&argc, &argv);
}

}  // namespace platform
