#include "platform/SafeFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/Text.h"

namespace platform {

namespace {

// mkdir -p, each new folder private. EEXIST is fine: the final check decides.
bool MakeFolders(const std::string& path) {
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    if (path[at - 1] == '/') continue;  // "//" or the root
    const std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

bool CreatePrivateFolder(const std::wstring& path) {
  std::string bytes = ToFsBytes(path);
  // A trailing "/" would make lstat and O_NOFOLLOW resolve a link in the last component.
  while (bytes.size() > 1 && bytes.back() == '/') bytes.pop_back();
  if (bytes.empty() || bytes.find('\0') != std::string::npos) return false;
  if (!MakeFolders(bytes)) return false;
  struct stat st {};
  if (::lstat(bytes.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Opening without following the last component closes the gap between lstat and use.
  const int fd = ::open(bytes.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ours = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
  ::close(fd);
  return ours;
}

SafeFile::~SafeFile() { Close(); }

SafeFile::SafeFile(SafeFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(std::exchange(other.error_, 0)) {}

SafeFile& SafeFile::operator=(SafeFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    error_ = std::exchange(other.error_, 0);
  }
  return *this;
}

SafeFile SafeFile::OpenForWrite(const std::string& path, Mode mode) {
  SafeFile failed;
  if (path.empty() || path.find('\0') != std::string::npos) {
    failed.error_ = EINVAL;
    return failed;
  }
  // No O_TRUNC here: the file is emptied only after it is known to be ours. O_NONBLOCK keeps a
  // planted FIFO from blocking the open; it is cleared again for a regular file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                        0600);
  if (fd < 0) {
    failed.error_ = static_cast<std::uint32_t>(errno);
    return failed;
  }
  SafeFile file(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    file.error_ = static_cast<std::uint32_t>(errno);
  } else if (!S_ISREG(st.st_mode)) {
    file.error_ = EINVAL;
  } else if (st.st_uid != ::geteuid()) {
    file.error_ = EPERM;
  } else if (st.st_nlink != 1) {
    file.error_ = EMLINK;
  } else {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        (mode == Mode::Truncate && ::ftruncate(fd, 0) != 0)) {
      file.error_ = static_cast<std::uint32_t>(errno);
    }
  }
  if (file.error_ != 0) {
    failed.error_ = file.error_;
    return failed;  // file closes its descriptor
  }
  return file;
}

bool SafeFile::Write(const void* data, std::size_t size) noexcept {
  if (fd_ < 0) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = static_cast<std::uint32_t>(errno);
      return false;
    }
    if (n == 0) {
      error_ = ENOSPC;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::int64_t SafeFile::Position() const noexcept {
  if (fd_ < 0) return -1;
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  return at < 0 ? -1 : static_cast<std::int64_t>(at);
}

std::int64_t SafeFile::Size() const noexcept {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

void SafeFile::Close() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool IsPrivateFolder(const std::wstring& path) {
  std::string bytes = ToFsBytes(path);
  while (bytes.size() > 1 && bytes.back() == '/') bytes.pop_back();
  if (bytes.empty() || bytes.find('\0') != std::string::npos) return false;
  const int fd = ::open(bytes.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool ours = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
  ::close(fd);
  return ours;
}

}  // namespace platform
