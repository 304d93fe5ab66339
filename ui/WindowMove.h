#pragma once
// Moving a window by dragging its body: hands the drag to the desktop's window manager
// (platform/WindowManager.h).
class wxWindow;
class wxMouseEvent;

namespace ui {

// Starts an interactive move of `window`'s top-level window with the left mouse button, from
// where `press` (a left-button press on `window`) happened: under load the handler may run when
// the pointer has already moved on. The move ends when the button is released. Does nothing for
// a window that is not shown.
void BeginWindowMove(wxWindow* window, const wxMouseEvent& press);

}  // namespace ui
