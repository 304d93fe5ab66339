#pragma once
// Bringing a window to the user: shown, raised and activated, also when another program has the
// keyboard focus at that moment.
class wxTopLevelWindow;

namespace ui {

// Shows `window`, raises it above the other windows and asks the window manager to activate it.
// Desktops refuse activation requests that look older than the user's last input in another
// program; the platform makes the request look current (platform/WindowManager.h).
void PresentWindow(wxTopLevelWindow* window);

// For a window that is about to be shown by someone else (a modal run): marks it so that the
// window manager activates it when it appears. PresentWindow once it is shown makes sure of it.
void PrepareToPresent(wxTopLevelWindow* window);

}  // namespace ui
