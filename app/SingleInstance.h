#pragma once
// Only one copy of the window program runs per user. A second start brings the first copy's main
// window to the front and ends; a start while the first copy has no main window yet (it shows
// the unsupported-platform warning) ends without touching anything.
class wxTopLevelWindow;

namespace app {

// Runs before anything else of the program. Returns false when another copy runs: this copy has
// asked it to show its window and must end now, with exit status 0.
bool EnsureSingleInstance();
// From the main window's set-up on: a later start shows and activates `window`. nullptr
// withdraws it (the window is closing).
void PublishMainWindow(wxTopLevelWindow* window);
// Ends the guard; no later start is answered by this copy. At exit, on the main thread.
void CloseSingleInstance();

}  // namespace app
