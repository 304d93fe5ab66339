#include "platform/OsVersion.h"

#include <windows.h>

namespace platform {

namespace {

bool ReadNumber(std::string_view text, std::size_t& at, std::uint32_t& value) {
  const std::size_t start = at;
  std::uint64_t v = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    v = v * 10 + static_cast<std::uint64_t>(text[at] - '0');
    if (v > 0xFFFFFFFFu) return false;
    ++at;
  }
  value = static_cast<std::uint32_t>(v);
  return at > start;
}

}  // namespace

bool ParseOsRelease(std::string_view release, OsVersion& version) noexcept {
  std::size_t at = 0;
  OsVersion parsed;
  if (!ReadNumber(release, at, parsed.major)) return false;
  if (at >= release.size() || release[at] != '.') return false;
  ++at;
  if (!ReadNumber(release, at, parsed.minor)) return false;
  version = parsed;
  return true;
}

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
