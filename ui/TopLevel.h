#pragma once
// What makes a skinned top-level window the program's own main window for the desktop.
class wxTopLevelWindow;
namespace ui {
// Call right after the window is created, before it is first shown. The window is an ordinary
// application window (not a dialog's window type, so task bars and switchers list it), and the
// window manager may close and minimise it although it has no frame of its own: a frameless
// window is otherwise announced as one that can only be moved.
void MakeApplicationWindow(wxTopLevelWindow* window);
}  // namespace ui
