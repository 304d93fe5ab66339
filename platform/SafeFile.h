#pragma once
// The program's private folder and the files written in it.
//
// The program keeps its log and list files in a folder under the shared temporary folder, where
// other users may plant links or files ahead of us. So the folder is made with mode 0700 and used
// only when it is a real directory (not a link) owned by this user, and a file in it is opened
// without following a link in its last component, and only when it is a regular file of this
// user with no other name (another user cannot have made a hard link of one of our files there).
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Why a folder could not be opened, for a message to the user.
struct FolderError {
  enum class Kind {
    None,        // opened
    Create,      // `path` could not be made: `code`
    Open,        // `path` could not be opened (missing, not a folder, no access): `code`
    Link,        // `path` is a link that is not followed (of another user: `owner`)
    NotAFolder,  // `path` is something else than a folder
    NotOwned,    // `path` belongs to another user (`owner`)
  };
  Kind kind = Kind::None;
  std::uint32_t code = 0;  // the system's error code, for Create and Open
  std::string path;        // where it stopped, as the file system's bytes
  std::int64_t owner = -1;  // the user id of a link's or folder's owner; -1 where the system has none
};

// One line for the user: "cannot create /x/y: Permission denied", "/x/y is a symbolic link of
// another user (uid 65534)", ... UTF-8. Empty for Kind::None.
std::string DescribeFolderError(const FolderError& error);

// Creates `path` with its missing parents (new folders get mode 0700). True when `path` then is a
// real directory (not a symbolic link) owned by the effective user; false otherwise, with nothing
// changed in a folder that is not ours.
bool CreatePrivateFolder(const std::wstring& path);

// True when `path` is a real directory (not a symbolic link) owned by the effective user; never
// creates anything.
bool IsPrivateFolder(const std::wstring& path);
class PrivateFolder;

// A file opened for writing, unbuffered: every Write goes to the system at once.
class SafeFile {
 public:
  enum class Mode {
    Append,    // keep the content, write at the end
    Truncate,  // empty the file once it is known to be ours
  };

  SafeFile() = default;
  ~SafeFile();
  SafeFile(SafeFile&& other) noexcept;
  SafeFile& operator=(SafeFile&& other) noexcept;
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;

  // Opens or creates (mode 0600) the file at `path`, given as the file system's bytes. Refuses
  // (is_open() false, error() says why) a symbolic link, anything but a regular file, a file of
  // another user and a file with more than one name. Never blocks on a FIFO.
  static SafeFile OpenForWrite(const std::string& path, Mode mode);

  bool is_open() const noexcept { return fd_ >= 0; }
  // The errno of the failed open or write; 0 when none failed.
  std::uint32_t error() const noexcept { return error_; }

  // Writes all bytes; false (and error() set) when the system took fewer.
  bool Write(const void* data, std::size_t size) noexcept;
  // Appends all bytes or none: when the system takes only part of them (disk full, file-size
  // limit), the file is cut back to its size before the call. False (and error() set) then.
  bool AppendWhole(const void* data, std::size_t size) noexcept;
  // Empties the file.
  bool Truncate() noexcept;
  // Takes the advisory lock that tells other running copies this file is in use; it is held
  // until this object closes. False when another open of the file (in this or another process)
  // holds it, or when it cannot be taken.
  bool TryLock() noexcept;
  // The write position, which in append mode is the file's size; -1 when not open.
  std::int64_t Position() const noexcept;
  // The file's size on disk; -1 when not open.
  std::int64_t Size() const noexcept;
  void Close() noexcept;

 private:
  friend class PrivateFolder;
  // The system handle: a descriptor on Linux, a HANDLE on Windows; -1 for none.
  explicit SafeFile(std::intptr_t fd) : fd_(fd) {}
  static SafeFile Open(std::intptr_t folder, const std::string& path, Mode mode);
  std::intptr_t fd_ = -1;
  std::uint32_t error_ = 0;
};

// A folder held open by its descriptor: the files in it are opened, examined and removed relative
// to that descriptor, so a folder that was checked once cannot be swapped (renamed, replaced by a
// link) under the names used later.
class PrivateFolder {
 public:
  PrivateFolder() = default;
  ~PrivateFolder();
  PrivateFolder(PrivateFolder&& other) noexcept;
  PrivateFolder& operator=(PrivateFolder&& other) noexcept;
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // CreatePrivateFolder's rule, keeping the descriptor that was checked: not open when the folder
  // cannot be made or is not a real directory of this user. Only the last component is made: the
  // folders above it must exist (a temporary folder that is missing is not ours to make). `why`,
  // when given, says what went wrong.
  static PrivateFolder Create(const std::wstring& path, FolderError* why = nullptr);
  // IsPrivateFolder's rule, keeping the descriptor that was checked; never creates anything.
  static PrivateFolder OpenIfPrivate(const std::wstring& path);
  // A folder the user named for our files (the file system's bytes), made with mode 0700 where
  // it or a folder above it is missing. It is opened one component at a time without following
  // links; a component that is a symbolic link is followed only when the link belongs to this
  // user or to root (the protected-symlink rule), so that another user's link anywhere on the way
  // cannot send our files into a folder of our own choosing. The folder's owner is not checked:
  // the files in it are opened by SafeFile's rules. (Windows: a folder that is a reparse point
  // is refused.) Not open on failure, with `why` filled in.
  static PrivateFolder OpenChosen(const std::string& path, FolderError& why);
  // An existing folder given as the file system's bytes, opened as a plain path would be (links
  // on the way followed), with no check of its owner. For callers that name a folder themselves.
  static PrivateFolder Open(const std::string& path);

  bool is_open() const noexcept { return fd_ >= 0; }
  // SafeFile::OpenForWrite on a name directly in this folder (no "/" in it).
  SafeFile OpenForWrite(const std::string& name, SafeFile::Mode mode) const;
  // Whether the name exists (a link counts as itself) and, for a regular file, its size; -1 when
  // missing, -2 when it exists but is no regular file or cannot be examined.
  std::int64_t SizeOf(const std::string& name) const noexcept;
  // Removes the name (a link itself, never what it points to). False when it could not.
  bool Remove(const std::string& name) const noexcept;

 private:
  explicit PrivateFolder(std::intptr_t fd) : fd_(fd) {}
  std::intptr_t fd_ = -1;
};

}  // namespace platform
