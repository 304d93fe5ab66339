/*
 * Passes the window's native handle to the platform layer; a null window is ignored.
 */
#include "ui/TopLevel.h"

#include <wx/toplevel.h>

#include "platform/WindowManager.h"

namespace ui {

void MakeApplicationWindow(wxTopLevelWindow* window) {
  if (window != nullptr) platform::MakeApplicationWindow(window->GetHandle());
}

}  // namespace ui
