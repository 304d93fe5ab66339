/*
 * Two path queries that return 0 on success and an errno value on failure, with EIO when errno is
 * 0.
 */
#include "platform/FileAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Text.h"

namespace platform {

std::uint32_t GetFileAttributesNoFollow(const std::wstring& path, FileAttributeData& out) {
  // Cleared first, so a failed call leaves defaults and not an earlier file's values.
  out = FileAttributeData{};
  struct stat st;
  // Describes a symbolic link itself, so a dangling link still succeeds.
  if (fstatat(AT_FDCWD, ToFsBytes(path).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno ? static_cast<std::uint32_t>(errno) : EIO;
  out.isDirectory = S_ISDIR(st.st_mode);
  out.isSymbolicLink = S_ISLNK(st.st_mode);
  out.size = static_cast<std::int64_t>(st.st_size);
  out.modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  out.modifiedNanoseconds = static_cast<std::int32_t>(st.st_mtim.tv_nsec);
  return 0;
}

std::uint32_t FolderListError(const std::wstring& path) {
  int fd;
  // A signal can interrupt the open; that says nothing about the folder.
  do {
    fd = ::open(ToFsBytes(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno ? static_cast<std::uint32_t>(errno) : EIO;
  ::close(fd);
  return 0;
}

}  // namespace platform
