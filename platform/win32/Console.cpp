#include "platform/Console.h"

#include <windows.h>
#include <io.h>

#include <cstdlib>
#include <thread>
#include <utility>

namespace platform {

bool IsTerminal(int stream) {
  HANDLE h = ::GetStdHandle(stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode) != 0;
}

namespace {
std::function<void(int)>* g_onInterrupt = nullptr;
LONG g_interrupts = 0;

// Windows calls a console handler on a thread of its own, so the watcher may lock and wake. The
// handler answers at once: the program goes on, and its own stop does the rest.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  // The statuses of the POSIX build: SIGINT for Ctrl+C and Ctrl+Break, SIGTERM for the console closing.
  const int status = event == CTRL_CLOSE_EVENT ? 143 : 130;
  if (::InterlockedIncrement(&g_interrupts) == 1) {
    std::thread([status] { (*g_onInterrupt)(status); }).detach();
    return TRUE;
  }
  // The second interrupt ends the program at once, as an unwatched Ctrl+C would.
  ::ExitProcess(status);
}
}  // namespace

void WatchInterrupts(std::function<void(int status)> onInterrupt) {
  g_onInterrupt = new std::function<void(int)>(std::move(onInterrupt));  // lives until the end
  ::SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

}  // namespace platform
