#pragma once
// The display the program's windows appear on.

namespace platform {

// Connects the window toolkit to the user's display before the first window is made, and names
// the program to the desktop with `applicationId` (the window class that task bars and the
// desktop entry match). Takes the toolkit's own arguments out of argc/argv. False when no display
// can be reached: the program then has nowhere to show a window.
bool OpenDisplay(int& argc, char** argv, const char* applicationId);

}  // namespace platform
