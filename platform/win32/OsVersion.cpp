#include "platform/OsVersion.h"

#include <windows.h>

namespace platform {

bool QueryOsVersion(OsVersion& version) noexcept {
  // RtlGetVersion tells the truth whatever the manifest says (GetVersionExW stops at 6.2 for a
  // program that does not declare the newer systems).
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  if (!ntdll) return false;
  auto get = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
  if (!get) return false;
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (get(&info) != 0) return false;
  version.major = info.dwMajorVersion;
  version.minor = info.dwMinorVersion;
  return true;
}

}  // namespace platform
