#include "platform/SafeFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <deque>
#include <utility>

#include "platform/Text.h"

namespace platform {

namespace {

// mkdir -p, each new folder private. EEXIST is fine: the final check decides. The errno of a
// failed mkdir, 0 when none failed.
int MakeFolders(const std::string& path, bool withParents) {
  for (std::size_t at = withParents ? 1 : path.size(); at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    if (path[at - 1] == '/') continue;  // "//" or the root
    const std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

void Fail(FolderError* why, FolderError::Kind kind, std::string path, std::uint32_t code = 0,
          std::int64_t owner = -1) {
  if (why == nullptr) return;
  why->kind = kind;
  why->path = std::move(path);
  why->code = code;
  why->owner = owner;
}

// The checked descriptor of a private folder, or -1.
int OpenPrivateFolder(const std::wstring& path, bool withParents, FolderError* why = nullptr) {
  std::string bytes = ToFsBytes(path);
  // A trailing "/" would make lstat and O_NOFOLLOW resolve a link in the last component.
  while (bytes.size() > 1 && bytes.back() == '/') bytes.pop_back();
  if (bytes.empty() || bytes.find('\0') != std::string::npos) {
    Fail(why, FolderError::Kind::Open, bytes, EINVAL);
    return -1;
  }
  if (const int error = MakeFolders(bytes, withParents); error != 0) {
    Fail(why, FolderError::Kind::Create, bytes, static_cast<std::uint32_t>(error));
    return -1;
  }
  struct stat st {};
  if (::lstat(bytes.c_str(), &st) != 0) {
    Fail(why, FolderError::Kind::Open, bytes, static_cast<std::uint32_t>(errno));
    return -1;
  }
  if (S_ISLNK(st.st_mode)) {
    Fail(why, FolderError::Kind::Link, bytes, 0, st.st_uid == ::geteuid() ? -1 : std::int64_t{st.st_uid});
    return -1;
  }
  if (!S_ISDIR(st.st_mode)) {
    Fail(why, FolderError::Kind::NotAFolder, bytes);
    return -1;
  }
  // Opening without following the last component closes the gap between lstat and use.
  const int fd = ::open(bytes.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    Fail(why, FolderError::Kind::Open, bytes, static_cast<std::uint32_t>(errno));
    return -1;
  }
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) return fd;
  Fail(why, FolderError::Kind::NotOwned, bytes, 0, st.st_uid);
  ::close(fd);
  return -1;
}

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The components of a path, in order; empty ones and "." left out.
void PushComponents(std::deque<std::string>& to, const std::string& path) {
  std::deque<std::string> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(at, end - at);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    at = end + 1;
  }
  to.insert(to.begin(), parts.begin(), parts.end());
}

int OpenStart(bool absolute) { return ::open(absolute ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// The walk of PrivateFolder::OpenChosen: the descriptor of the folder, or -1 with `why` set.
int OpenChosenFolder(const std::string& path, FolderError& why) {
  if (path.empty() || path.find('\0') != std::string::npos) {
    Fail(&why, FolderError::Kind::Open, path, EINVAL);
    return -1;
  }
  // The symbolic links followed, as the kernel limits them.
  constexpr int kMaxLinks = 40;
  int links = 0;
  std::deque<std::string> todo;
  PushComponents(todo, path);
  // The path walked so far, for messages: the given path until a link leads elsewhere.
  std::string shown = path.front() == '/' ? "/" : "";
  int current = OpenStart(path.front() == '/');
  if (current < 0) {
    Fail(&why, FolderError::Kind::Open, shown.empty() ? "." : shown, static_cast<std::uint32_t>(errno));
    return -1;
  }
  while (!todo.empty()) {
    const std::string name = std::move(todo.front());
    todo.pop_front();
    const std::string here = Joined(shown, name);
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int next = ::openat(current, name.c_str(), kFlags);
    if (next < 0 && errno == ENOENT) {
      if (::mkdirat(current, name.c_str(), 0700) != 0 && errno != EEXIST) {
        Fail(&why, FolderError::Kind::Create, here, static_cast<std::uint32_t>(errno));
        ::close(current);
        return -1;
      }
      next = ::openat(current, name.c_str(), kFlags);  // what is there now, a link included
    }
    if (next < 0 && (errno == ELOOP || errno == ENOTDIR)) {
      const int openError = errno;
      // The link itself, so that its owner and its target are read from one and the same link.
      const int link = ::openat(current, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      struct stat st {};
      if (link >= 0 && ::fstat(link, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (st.st_uid != ::geteuid() && st.st_uid != 0) {
          Fail(&why, FolderError::Kind::Link, here, 0, st.st_uid);
          ::close(link);
          ::close(current);
          return -1;
        }
        char target[PATH_MAX];
        const ssize_t n = ++links > kMaxLinks ? -1 : ::readlinkat(link, "", target, sizeof target);
        const int readError = links > kMaxLinks ? ELOOP : errno;
        ::close(link);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) {
          Fail(&why, FolderError::Kind::Open, here,
               static_cast<std::uint32_t>(n < 0 ? readError : n == 0 ? ENOENT : ENAMETOOLONG));
          ::close(current);
          return -1;
        }
        const std::string to(target, static_cast<std::size_t>(n));
        PushComponents(todo, to);
        if (to.front() == '/') {
          ::close(current);
          current = OpenStart(true);
          shown.assign(1, '/');  // (not = "/": a false -Wrestrict of GCC 12)
          if (current < 0) {
            Fail(&why, FolderError::Kind::Open, shown, static_cast<std::uint32_t>(errno));
            return -1;
          }
        }
        continue;  // a relative target goes on from the link's own folder
      }
      if (link >= 0) ::close(link);
      errno = openError;
    }
    if (next < 0) {
      Fail(&why, FolderError::Kind::Open, here, static_cast<std::uint32_t>(errno));
      ::close(current);
      return -1;
    }
    ::close(current);
    current = next;
    shown = here;
  }
  return current;
}

}  // namespace

bool CreatePrivateFolder(const std::wstring& path) {
  const int fd = OpenPrivateFolder(path, true);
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

bool IsPrivateFolder(const std::wstring& path) { return PrivateFolder::OpenIfPrivate(path).is_open(); }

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

PrivateFolder PrivateFolder::Create(const std::wstring& path, FolderError* why) {
  return PrivateFolder(OpenPrivateFolder(path, false, why));
}

PrivateFolder PrivateFolder::OpenIfPrivate(const std::wstring& path) {
  std::string bytes = ToFsBytes(path);
  while (bytes.size() > 1 && bytes.back() == '/') bytes.pop_back();
  if (bytes.empty() || bytes.find('\0') != std::string::npos) return PrivateFolder();
  const int fd = ::open(bytes.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return PrivateFolder();
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) return PrivateFolder(fd);
  ::close(fd);
  return PrivateFolder();
}

PrivateFolder PrivateFolder::OpenChosen(const std::string& path, FolderError& why) {
  why = FolderError{};
  return PrivateFolder(OpenChosenFolder(path, why));
}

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
