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

// Creates `path` with its missing parents (new folders get mode 0700). True when `path` then is a
// real directory (not a symbolic link) owned by the effective user; false otherwise, with nothing
// changed in a folder that is not ours.
bool CreatePrivateFolder(const std::wstring& path);

// True when `path` is a real directory (not a symbolic link) owned by the effective user; never
// creates anything.
bool IsPrivateFolder(const std::wstring& path);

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
  // The write position, which in append mode is the file's size; -1 when not open.
  std::int64_t Position() const noexcept;
  // The file's size on disk; -1 when not open.
  std::int64_t Size() const noexcept;
  void Close() noexcept;

 private:
  explicit SafeFile(int fd) : fd_(fd) {}
  int fd_ = -1;
  std::uint32_t error_ = 0;
};

}  // namespace platform
