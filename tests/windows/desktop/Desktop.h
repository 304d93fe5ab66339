#pragma once
// Whether this process can make windows. Wine makes them only on an X server (DISPLAY): without
// one every window fails, and the tests that need one skip themselves, saying why.
#include <windows.h>

inline bool CanMakeWindows() {
  HWND probe = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  if (probe == nullptr) return false;
  ::DestroyWindow(probe);
  return true;
}

#define SKIP_WITHOUT_WINDOWS()                                                              \
  if (!CanMakeWindows())                                                                    \
  GTEST_SKIP() << "no windows can be made here (under Wine: no X server, DISPLAY unset); " \
                  "scripts/test-windows gives the tests one"
