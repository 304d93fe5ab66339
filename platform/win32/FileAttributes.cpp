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

}  // namespace platform
