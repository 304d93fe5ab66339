#include "platform/FileAttributes.h"

#include <windows.h>

#include "platform/win32/LongPath.h"

namespace platform {

std::uint32_t GetFileAttributesNoFollow(const std::wstring& path, FileAttributeData& out) {
  // The attributes Windows keeps for the name itself: for a reparse point, of the point, never of
  // what it leads to.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(LongPathForm(path).c_str(), GetFileExInfoStandard, &data))
    return ::GetLastError();
  out.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  out.isSymbolicLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  out.size = static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
  FromFileTime(data.ftLastWriteTime.dwLowDateTime, data.ftLastWriteTime.dwHighDateTime,
               out.modifiedSeconds, out.modifiedNanoseconds);
  return 0;
}

std::uint32_t FolderListError(const std::wstring& path) {
  std::wstring pattern = path;
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data{};
  HANDLE find = ::FindFirstFileExW(LongPathForm(pattern).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                   nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // An empty folder has no entry to find, yet it can be read.
    return error == ERROR_FILE_NOT_FOUND ? 0 : error;
  }
  ::FindClose(find);
  return 0;
}

}  // namespace platform
