#include "platform/win32/VolumeIdentity.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/SystemError.h"
#include "platform/Text.h"

namespace platform::ntfs {
namespace {

struct Entry {
  std::uint64_t index;
  std::wstring name;
};

// The file index of `path` itself (a link is not followed); 0 and the error when it cannot be had.
std::uint32_t FileIndex(const std::wstring& path, std::uint64_t& index) {
  HANDLE file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                              nullptr);
  if (file == INVALID_HANDLE_VALUE) return ::GetLastError();
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = ::GetFileInformationByHandle(file, &info) != 0;
  const DWORD error = ::GetLastError();
  ::CloseHandle(file);
  if (!ok) return error ? error : ERROR_INVALID_FUNCTION;
  index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return 0;
}

// Whether `index` names the same record as `reference`: whole where the system gives the
// sequence number too (Windows), by record number where it gives none (Wine: the mount's inode).
bool SameRecord(std::uint64_t index, std::uint64_t reference) {
  return (index >> 48) == 0 ? (index & kRecordMask) == (reference & kRecordMask) : index == reference;
}

bool RecordHasRootName(TableNames& names, const Entry& entry, std::uint64_t rootReference) {
  std::uint64_t reference = 0;
  std::uint32_t attributes = 0;
  if (names.Names(entry.index & kRecordMask, reference, attributes) != 0) return false;
  if (!SameRecord(entry.index, reference)) return false;
  std::wstring wide;
  for (const PendingName& n : names.Pending()) {
    if (!SameRecord(rootReference, n.parent)) continue;
    FromNtfsName(n.name, n.length, wide);
    if (wide == entry.name) return true;
  }
  return false;
}

}  // namespace

std::wstring NotTheDrivesVolume(const std::wstring& root, TableNames& names) {
  std::uint64_t rootIndex = 0;
  if (const std::uint32_t error = FileIndex(root, rootIndex))
    return L"the drive's root cannot be opened (" + SystemMessage(error) + L")";
  if ((rootIndex & kRecordMask) != kRootRecord)
    return L"the drive's root is record " + std::to_wstring(rootIndex & kRecordMask) +
           L", not the root directory's record " + std::to_wstring(kRootRecord) +
           L" (a folder of the volume shown as a drive)";

  std::vector<Entry> entries;
  WIN32_FIND_DATAW found{};
  HANDLE find = ::FindFirstFileExW((root + L"*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES)
      return L"the drive's root cannot be listed (" + SystemMessage(error) + L")";
  } else {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      std::uint64_t index = 0;
      // Gone since it was listed, or a folder of another volume mounted there.
      if (FileIndex(root + name, index) != 0) continue;
      // The file system's own files tell nothing: every volume has them.
      if ((index & kRecordMask) < kFirstUserRecord) continue;
      entries.push_back({index, name});
    } while (entries.size() < kCheckedEntries && ::FindNextFileW(find, &found));
    ::FindClose(find);
  }
  // In record order, so that neighbouring records come from one read of the table.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return (a.index & kRecordMask) < (b.index & kRecordMask); });
  for (const Entry& entry : entries) {
    if (!RecordHasRootName(names, entry, rootIndex))
      return L"the drive's root lists \"" + entry.name + L"\" as record " +
             std::to_wstring(entry.index & kRecordMask) +
             L", which the volume's table does not hold there";
  }
  return {};
}

}  // namespace platform::ntfs
