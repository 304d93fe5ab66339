#include "platform/WindowManager.h"

#include <windows.h>

namespace platform {

namespace {
HWND TopLevelOf(void* window) {
  HWND hwnd = static_cast<HWND>(window);
  if (hwnd == nullptr || !::IsWindow(hwnd)) return nullptr;
  return (::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) != 0 ? nullptr : hwnd;
}
}  // namespace

void MakeApplicationWindow(void* window) {
  HWND hwnd = TopLevelOf(window);
  if (hwnd == nullptr) return;
  // A frameless top-level window without an owner gets no task bar button of its own, and one
  // without the system menu and minimise styles offers neither Close nor Minimise there.
  ::SetWindowLongPtrW(hwnd, GWL_EXSTYLE, ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_APPWINDOW);
  ::SetWindowLongPtrW(hwnd, GWL_STYLE, ::GetWindowLongPtrW(hwnd, GWL_STYLE) | WS_SYSMENU | WS_MINIMIZEBOX);
  ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void BeginWindowMove(void* window, int screenX, int screenY) {
  HWND hwnd = TopLevelOf(window);
  if (hwnd == nullptr) return;
  // What a press on a caption does: the system's own move loop, which returns when the button is
  // released. The press's capture has to go first, or the loop does not start.
  ::ReleaseCapture();
  ::SendMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION,
                 MAKELPARAM(static_cast<SHORT>(screenX), static_cast<SHORT>(screenY)));
}

// A window that appears while its process is in the foreground is activated anyway.
void PrepareToActivate(void*) {}

void ActivateWindow(void* window) {
  HWND hwnd = TopLevelOf(window);
  if (hwnd == nullptr) return;
  if (::IsIconic(hwnd)) ::ShowWindow(hwnd, SW_RESTORE);
  // Granted when this process is in the foreground or was allowed to take it
  // (AllowSetForegroundWindow by the one that had it); otherwise the task bar button flashes.
  ::SetForegroundWindow(hwnd);
}

}  // namespace platform
