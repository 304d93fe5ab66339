#include "platform/Display.h"

namespace platform {

// A Windows session always has its desktop; the window class comes from the toolkit, and the task
// bar groups the program by its executable.
bool OpenDisplay(int&, char**, const char*) { return true; }

}  // namespace platform
