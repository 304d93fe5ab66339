#pragma once
// Files and paths for tests, in the host's own terms. Tests spell relative paths with "/"; these
// helpers turn them into the host's form, and turn file-system bytes (platform/Text.h: raw bytes
// on Linux, WTF-8 on Windows) into std::filesystem paths and back, so that a name the system
// holds reaches the disk exactly.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif
#include <cstdlib>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/Path.h"
#include "platform/Text.h"

namespace host_files {

namespace stdfs = std::filesystem;

#ifdef _WIN32
constexpr bool kIsWindows = true;
#else
constexpr bool kIsWindows = false;
#endif

// Why a case that needs symbolic links or POSIX modes does not run here.
inline constexpr const char* kNoLinksOrModes =
    "Windows: making symbolic links needs a privilege, and folders have no POSIX modes; the walk's "
    "refusal of reparse points is tested on Windows's own terms";

// A path in the file system's byte form as std::filesystem sees it.
inline stdfs::path FsPath(std::string_view bytes) {
#ifdef _WIN32
  return stdfs::path(platform::FromFsBytes(bytes));
#else
  return stdfs::path(std::string(bytes));
#endif
}

// A std::filesystem path in the file system's byte form.
inline std::string FsBytes(const stdfs::path& path) {
#ifdef _WIN32
  return platform::ToFsBytes(path.native());
#else
  return path.native();
#endif
}

// "a/b/c" with the host's separator.
inline std::string Native(std::string_view slashed) {
  std::string out(slashed);
  for (char& c : out)
    if (c == '/') c = platform::kPathSeparatorByte;
  return out;
}
inline std::wstring Native(std::wstring_view slashed) {
  std::wstring out(slashed);
  for (wchar_t& c : out)
    if (c == L'/') c = platform::kPathSeparator;
  return out;
}

// A fresh, empty folder under `base` (the system's temp folder by default), named after `label`,
// in its full form.
inline stdfs::path MakeTempFolder(const std::string& label, const stdfs::path& base = stdfs::temp_directory_path()) {
  static std::atomic<unsigned> serial{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const stdfs::path candidate =
        base / (label + "-" + std::to_string(stamp % 1000000007) + "-" + std::to_string(serial++));
    std::error_code ec;
    if (stdfs::create_directory(candidate, ec)) return stdfs::canonical(candidate);
  }
  throw std::runtime_error("no temp folder for " + label);
}

// Writes exactly these bytes (no line-end translation).
inline bool WriteBytes(const stdfs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The running test program, as the system names it (not through the code under test).
inline stdfs::path OwnExecutable() {
#ifdef _WIN32
  std::wstring buffer(32768, L'\0');
  const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(n);
  return stdfs::path(buffer);
#else
  return stdfs::read_symlink("/proc/self/exe");
#endif
}

// A symbolic link at `link` to the file `target`; false where the system or its privileges do
// not allow one (Windows without the privilege or developer mode;
// Wine 8 makes none); on Linux a
// failure to make one fails the test.
inline bool MakeFileLink(const stdfs::path& target, const stdfs::path& link) {
#ifdef _WIN32
  // Wine 8 answers success and makes nothing: the link counts only when it is there.
  if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) return false;
  const DWORD attributes = ::GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
  // Linux always allows one: failing to make it is the test's failure.
  std::error_code ec;
  stdfs::create_symlink(target, link, ec);
  if (ec) ADD_FAILURE() << "cannot link " << link << ": " << ec.message();
  return !ec;
#endif
}

// A symbolic link at `link` to the folder `target` (a path relative to the link's folder, or
// absolute); the same terms as MakeFileLink.
inline bool MakeFolderLink(const stdfs::path& target, const stdfs::path& link) {
#ifdef _WIN32
  if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
    return false;
  const DWORD attributes = ::GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
  std::error_code ec;
  stdfs::create_directory_symlink(target, link, ec);
  if (ec) ADD_FAILURE() << "cannot link " << link << ": " << ec.message();
  return !ec;
#endif
}

// The variable that names the temp folder (GetTempPathW reads TMP first; Linux reads TMPDIR).
inline constexpr const char* kTempVariable = kIsWindows ? "TMP" : "TMPDIR";

// Sets (or, given null, removes) a variable of this process's environment.
inline void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  ::_putenv_s(name, value ? value : "");
#else
  if (value)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
#endif
}

#ifdef _WIN32
// Removes a tree of any depth ("\\\\?\\" paths); std::filesystem stops at 260 characters on MinGW.
inline bool RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW data{};
  HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &data);
  bool ok = true;
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring child = path + L"\\" + name;
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        ok = RemoveTree(child) && ok;
      else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        ok = ::RemoveDirectoryW(child.c_str()) && ok;
      else
        ok = ::DeleteFileW(child.c_str()) && ok;
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
  }
  return ::RemoveDirectoryW(path.c_str()) && ok;
}
#endif

// Gives the file the modification time `seconds` (since 1970, whole seconds).
inline bool SetModified(const stdfs::path& path, std::int64_t seconds) {
#ifdef _WIN32
  HANDLE h = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const std::uint64_t ticks = static_cast<std::uint64_t>(seconds) * 10000000ULL + 116444736000000000ULL;
  FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  const bool ok = ::SetFileTime(h, nullptr, nullptr, &time) != 0;
  ::CloseHandle(h);
  return ok;
#else
  const struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
#endif
}

// The same file name in each system's byte form: on Linux the byte 0xE9 alone (Latin-1, not
// UTF-8), on Windows the lone surrogate U+DCE9 in WTF-8. Both decode to U+DCE9 and must be
// written back as these very bytes.
#ifdef _WIN32
inline constexpr std::string_view kBrokenByte = "\xED\xB3\xA9";
#else
inline constexpr std::string_view kBrokenByte = "\xE9";
#endif

}  // namespace host_files
