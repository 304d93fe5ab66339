#pragma once
// What the desktop does for the program's top-level windows beyond what the window toolkit
// offers. A window is named by the toolkit's native handle of a top-level window
// (wxWindow::GetHandle()), passed as an opaque pointer; a null handle, or one that is not a
// top-level window, is ignored.

namespace platform {

// Right after the window is created, before it is first shown: an ordinary application window
// (listed by task bars and window switchers), which the desktop may close and minimise although
// the window draws no frame of its own.
void MakeApplicationWindow(void* window);

// Starts an interactive move of the window with the left mouse button, which is down at
// (screenX, screenY) in screen pixels; the move ends when the button is released. Call while
// handling that button's press.
void BeginWindowMove(void* window, int screenX, int screenY);

// For a window about to be shown by someone else (a modal run): the desktop activates it when it
// appears, also when another program had the keyboard focus.
void PrepareToActivate(void* window);

// Asks the desktop to activate a shown window (raised, keyboard focus), also when another program
// has the focus at that moment.
void ActivateWindow(void* window);

}  // namespace platform
