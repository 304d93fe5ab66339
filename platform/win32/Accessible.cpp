#include "platform/Accessible.h"

#include <windows.h>

// The Windows build's window library is built without its accessibility layer, and the system's
// default proxy of a child window takes the window text as its name, which for the skinned
// buttons is their mnemonic label: the controls keep that.
namespace platform {

void SetAccessibleRole(void*, AccessibleRole) {}
void SetAccessibleName(void*, const std::wstring&) {}
void SetAccessibleDescription(void*, const std::wstring&) {}
void SetAccessibleBusy(void*, bool) {}

double TextScale() {
  DWORD percent = 0, size = sizeof(percent);
  if (::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Accessibility", L"TextScaleFactor",
                     RRF_RT_REG_DWORD, nullptr, &percent, &size) != ERROR_SUCCESS)
    return 1;
  return percent > 100 ? percent / 100.0 : 1;
}

}  // namespace platform
