#pragma once
// What assistive technologies (screen readers, magnifiers, test drivers) learn about a control
// that the program draws itself: its role, its name, its description and whether it is busy.
// A control is named by the toolkit's native handle of its widget (wxWindow::GetHandle()), passed
// as an opaque pointer; a null handle is ignored.
//
// On Linux this is the widget's accessible object of the desktop's accessibility bus (ATK, read
// through AT-SPI). On Windows it is the window's MSAA object (what AccessibleObjectFromWindow
// gives): the window answers WM_GETOBJECT with an object of ours that says what is set here and
// leaves the rest (its place, its parent, its focus) to the system's own object of the window.
// A list's rows: AccessibleTable.h.
#include <string>

namespace platform {

enum class AccessibleRole { PushButton, Link, Label, ProgressBar, Table, ColumnHeader };

void SetAccessibleRole(void* widget, AccessibleRole role);
// The short text a screen reader says for the control ("Start", "Documents, files: 231,865").
void SetAccessibleName(void* widget, const std::wstring& name);
// The longer text it may add on request (a hint's patterns, a dialog's message).
void SetAccessibleDescription(void* widget, const std::wstring& description);
// Whether the control shows work that goes on (a progress bar while a scan runs).
void SetAccessibleBusy(void* widget, bool busy);

// How much larger than at the standard resolution the desktop wants text drawn (1 at 96 dots per
// inch; 1.5 for GDK_DPI_SCALE=1.5 or a 144-dpi font setting). Windows: the system's text size
// setting (Ease of Access, "Make text bigger"). Never below 1. Needs the display open.
double TextScale();

}  // namespace platform
