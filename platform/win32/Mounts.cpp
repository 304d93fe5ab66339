#include "platform/Mounts.h"

#include <windows.h>

#include "platform/Text.h"

namespace platform {

// Windows keeps no mount table of the Linux kind, but it tells where each volume is mounted: its
// drive letters and the empty folders it is mounted on. Both are asked per volume
// (FindFirstVolumeW, GetVolumePathNamesForVolumeNameW), which needs no rights beyond a user's.
// A volume that cannot be asked is left out, and a system that tells nothing gives the empty
// snapshot: a folder a volume is mounted on is a reparse point that the walk does not enter
// anyway, so the table only spares it the open.

namespace {

// The paths of one volume: "C:\", "D:\mnt\data\", ... as a list of strings ended by an empty one.
std::vector<std::wstring> PathsOfVolume(const wchar_t* volumeName) {
  std::vector<std::wstring> paths;
  DWORD size = MAX_PATH + 1;
  std::wstring buffer(size, L'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD needed = 0;
    if (::GetVolumePathNamesForVolumeNameW(volumeName, buffer.data(), size, &needed)) {
      for (const wchar_t* p = buffer.c_str(); *p; p += wcslen(p) + 1) paths.emplace_back(p);
      return paths;
    }
    if (::GetLastError() != ERROR_MORE_DATA || needed <= size) break;
    size = needed;
    buffer.assign(size, L'\0');
  }
  return paths;
}

}  // namespace

MountTable MountTable::OfSystem() {
  std::vector<std::string> points;
  wchar_t volume[MAX_PATH + 1] = {};
  HANDLE search = ::FindFirstVolumeW(volume, MAX_PATH + 1);
  if (search == INVALID_HANDLE_VALUE) return MountTable();
  do {
    for (std::wstring& path : PathsOfVolume(volume)) {
      // "D:\mnt\data\" -> "D:\mnt\data", as a walk spells the folder; a drive's root keeps it.
      while (path.size() > 3 && path.back() == L'\\') path.pop_back();
      points.push_back(ToFsBytes(path));
    }
  } while (::FindNextVolumeW(search, volume, MAX_PATH + 1));
  ::FindVolumeClose(search);
  return MountTable(std::move(points));
}

}  // namespace platform
