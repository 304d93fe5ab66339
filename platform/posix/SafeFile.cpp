#include "platform/SafeFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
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

// The checked descriptor of a private folder, or -1.
int OpenPrivateFolder(const std::wstring& path) {
  std::string bytes = ToFsBytes(path);
  // A trailing "/" would make lstat and O_NOFOLLOW resolve a link in the last component.
  while (bytes.size() > 1 && bytes.back() == '/') bytes.pop_back();
  if (bytes.empty() || bytes.find('\0') != std::string::npos) return -1;
  if (!MakeFolders(bytes)) return -1;
  struct stat st {};
  if (::lstat(bytes.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
  // Opening without following the last component closes the gap between lstat and use.
  const int fd = ::open(bytes.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) return fd;
  ::close(fd);
  return -1;
}

}  // namespace

bool CreatePrivateFolder(const std::wstring& path) {
  const int fd = OpenPrivateFolder(path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

SafeFile SafeFile::OpenForWrite(const std::string& path, Mode mode) { return Open(AT_FDCWD, path, mode); }

SafeFile SafeFile::Open(std::intptr_t folder, const std::string& path, Mode mode) {
  SafeFile failed;
  if (path.empty() || path.find('\0') != std::string::npos) {
    failed.error_ = EINVAL;
    return failed;
  }
  // No O_TRUNC here: the file is emptied only after it is known to be ours. O_NONBLOCK keeps a
  // planted FIFO from blocking the open; it is cleared again for a regular file.
  const int fd = ::openat(static_cast<int>(folder), path.c_str(),
                          O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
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

bool SafeFile::AppendWhole(const void* data, std::size_t size) noexcept {
  const std::int64_t before = Size();
  if (before < 0) return false;
  if (Write(data, size)) return true;
  // Part of the bytes may be in the file: cut them off, so that no half record stays behind.
  const std::uint32_t saved = error_;
  while (::ftruncate(fd_, static_cast<off_t>(before)) != 0 && errno == EINTR) {
  }
  error_ = saved;
  return false;
}

bool SafeFile::Truncate() noexcept {
  if (fd_ < 0) return false;
  if (::ftruncate(fd_, 0) == 0) return true;
  error_ = static_cast<std::uint32_t>(errno);
  return false;
}

bool SafeFile::TryLock() noexcept {
  if (fd_ < 0) return false;
  // flock belongs to this open of the file: closing another descriptor of it, as a rotation
  // does, keeps the lock.
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    error_ = static_cast<std::uint32_t>(errno);
    return false;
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

PrivateFolder::~PrivateFolder() {
  if (fd_ >= 0) ::close(fd_);
}

PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

PrivateFolder& PrivateFolder::operator=(PrivateFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

PrivateFolder PrivateFolder::Create(const std::wstring& path) { return PrivateFolder(OpenPrivateFolder(path)); }

PrivateFolder PrivateFolder::Open(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return PrivateFolder();
  return PrivateFolder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

SafeFile PrivateFolder::OpenForWrite(const std::string& name, SafeFile::Mode mode) const {
  if (fd_ < 0 || name.find('/') != std::string::npos) {
    SafeFile failed;
    failed.error_ = fd_ < 0 ? EBADF : EINVAL;
    return failed;
  }
  return SafeFile::Open(fd_, name, mode);
}

std::int64_t PrivateFolder::SizeOf(const std::string& name) const noexcept {
  if (fd_ < 0 || name.empty() || name.find('/') != std::string::npos) return -2;
  struct stat st {};
  if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? -1 : -2;
  return S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : -2;
}

bool PrivateFolder::Remove(const std::string& name) const noexcept {
  if (fd_ < 0 || name.empty() || name.find('/') != std::string::npos) return false;
  return ::unlinkat(fd_, name.c_str(), 0) == 0;
}

}  // namespace platform
