#pragma once
// Attributes of one file, read without following a symbolic link (lstat).
#include <cstdint>
#include <string>

namespace platform {

struct FileAttributeData {
  bool isDirectory = false;
  bool isSymbolicLink = false;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;      // last write, UTC, since 1970-01-01 00:00
  std::int32_t modifiedNanoseconds = 0;
};

// Reads the attributes of `path` (wide text, turned into the file system's bytes by
// platform/Text.h); a symbolic link is described itself, never its target. Returns 0, or the
// system's error code (the file is gone, access is denied, the path is too long).
std::uint32_t GetFileAttributesNoFollow(const std::wstring& path, FileAttributeData& out);

// Whether the entries of the folder at `path` can be listed (a link on the way is followed: the
// caller named the folder). Returns 0, or the system's error code (access is denied, the folder
// is gone, it is no folder).
std::uint32_t FolderListError(const std::wstring& path);

}  // namespace platform
