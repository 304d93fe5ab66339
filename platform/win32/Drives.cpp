#include "platform/Drives.h"

#include <windows.h>
// windows.h names its own function so; ours is the one declared in the header.
#undef GetDriveType

#include "platform/SystemError.h"
#include "platform/Text.h"
#include "platform/win32/LongPath.h"

namespace platform {

// Windows names its drives by letter: GetLogicalDrives lists them, GetDriveTypeW tells their kind
// (its numbers are DriveType's), GetVolumeInformationW their file system. A drive's root is "X:\"
// and its raw volume, which the change journal is read from, "\\.\X:".

namespace {

DriveType TypeOfRoot(const std::wstring& root) {
  const UINT type = ::GetDriveTypeW(root.c_str());
  return type <= 6 ? static_cast<DriveType>(type) : DriveType::Unknown;
}

Drive DriveOfLetter(wchar_t letter) {
  Drive d;
  d.root = std::wstring{letter, L':', L'\\'};
  d.mountPoint = d.root;
  d.type = TypeOfRoot(d.root);
  d.source = std::string("\\\\.\\") + static_cast<char>(letter) + ":";
  return d;
}

class SystemDrives final : public IDriveList {
 public:
  std::vector<Drive> Drives() override {
    std::vector<Drive> drives;
    const DWORD mask = ::GetLogicalDrives();
    for (int i = 0; i < 26; ++i)
      if (mask & (DWORD{1} << i)) drives.push_back(DriveOfLetter(static_cast<wchar_t>(L'A' + i)));
    return drives;
  }

  std::wstring FileSystemName(const Drive& drive) override {
    std::wstring root = drive.mountPoint.empty() ? drive.root : drive.mountPoint;
    if (root.empty() || root.back() != L'\\') root.push_back(L'\\');
    wchar_t name[MAX_PATH + 1] = {};
    if (!::GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1))
      ThrowLastError();
    return name;
  }
};

}  // namespace

IDriveList& SystemDriveList() {
  static SystemDrives drives;
  return drives;
}

DriveType GetDriveType(std::wstring_view root) {
  for (const Drive& d : GetDrives())
    if (d.root.size() == root.size() && ::CompareStringOrdinal(d.root.data(), static_cast<int>(d.root.size()),
                                                               root.data(), static_cast<int>(root.size()),
                                                               TRUE) == CSTR_EQUAL)
      return d.type;
  return DriveType::NoRootDir;
}

Drive DriveForFolder(const std::wstring& folder) {
  std::wstring asked = folder;
  if (asked.size() == 2 && asked[1] == L':') asked.push_back(L'\\');
  const DWORD size = ::GetFullPathNameW(asked.c_str(), 0, nullptr, nullptr);
  if (size == 0) ThrowLastError();
  std::wstring full(size, L'\0');
  const DWORD n = ::GetFullPathNameW(asked.c_str(), size, full.data(), nullptr);
  if (n == 0 || n >= size) ThrowLastError();
  full.resize(n);
  const DWORD attributes = ::GetFileAttributesW(LongPathForm(full).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) ThrowLastError();
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) throw SystemError{ERROR_DIRECTORY};
  // "D:\data\" -> "D:\data"; a drive's root keeps its separator.
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();

  Drive d;
  d.root = full;
  std::wstring volume(full.size() + 2, L'\0');
  if (::GetVolumePathNameW(full.c_str(), volume.data(), static_cast<DWORD>(volume.size()))) {
    volume.resize(wcslen(volume.c_str()));
    d.mountPoint = volume;
  } else {
    d.mountPoint = full.substr(0, 3);
  }
  d.type = TypeOfRoot(d.mountPoint);
  if (d.mountPoint.size() >= 2 && d.mountPoint[1] == L':')
    d.source = std::string("\\\\.\\") + static_cast<char>(d.mountPoint[0]) + ":";
  // The file table is read only for a drive's own root: a folder below it is walked.
  if (d.root.size() == 3 && d.mountPoint.size() == 3 && d.root[2] == L'\\') d.root = d.mountPoint;
  return d;
}

}  // namespace platform
