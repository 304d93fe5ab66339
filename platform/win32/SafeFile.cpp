#include "platform/SafeFile.h"

#include <windows.h>
#include <aclapi.h>

#include <utility>
#include <vector>

#include "platform/Text.h"
#include "platform/win32/LongPath.h"

namespace platform {

// The program's folder lies under the user's temporary folder. It is used only when it is a real
// folder (no reparse point: no junction or link can lead elsewhere) owned by this user; files in
// it are opened without following a reparse point, and only when they are regular files of this
// user with one name. A held folder is open without delete sharing, so it cannot be renamed or
// replaced while the program writes in it.

namespace {

HANDLE AsHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
std::intptr_t FromHandle(HANDLE h) { return h == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(h); }

// The user's SID and the token's default owner (Administrators for an elevated administrator,
// whose new files that group owns).
bool OwnedByUser(HANDLE object) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
    return false;
  bool mine = false;
  HANDLE token = nullptr;
  if (owner && ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    for (TOKEN_INFORMATION_CLASS kind : {TokenUser, TokenOwner}) {
      DWORD size = 0;
      ::GetTokenInformation(token, kind, nullptr, 0, &size);
      std::vector<unsigned char> buffer(size ? size : 1);
      if (size && ::GetTokenInformation(token, kind, buffer.data(), size, &size)) {
        PSID sid = kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                     : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
        if (::EqualSid(owner, sid)) mine = true;
      }
    }
    ::CloseHandle(token);
  }
  ::LocalFree(descriptor);
  return mine;
}

HANDLE OpenFolder(const std::wstring& path) {
  return ::CreateFileW(LongPathForm(path).c_str(), FILE_LIST_DIRECTORY | READ_CONTROL,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool IsRealFolderOfUser(HANDLE folder) {
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(folder, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && OwnedByUser(folder);
}

void Fail(FolderError* why, FolderError::Kind kind, const std::wstring& path, std::uint32_t code = 0) {
  if (why == nullptr) return;
  why->kind = kind;
  why->path = ToFsBytes(path);
  why->code = code;
  why->owner = -1;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Makes the folder (and, when asked, its missing parents, each with the user's default rights:
// the temporary folder's children are the user's own). The error of making the folder itself,
// 0 when it was made or was there.
DWORD MakeFolder(const std::wstring& path, bool withParents) {
  if (withParents) {
    for (std::size_t at = 3; at < path.size(); ++at)
      if (IsSeparator(path[at]) && !IsSeparator(path[at - 1]))
        ::CreateDirectoryW(LongPathForm(path.substr(0, at)).c_str(), nullptr);
  }
  if (::CreateDirectoryW(LongPathForm(path).c_str(), nullptr)) return 0;
  const DWORD error = ::GetLastError();
  return error == ERROR_ALREADY_EXISTS ? 0 : error;
}

// Opens the made folder; refuses a reparse point or anything but a folder, and, when `owned`, a
// folder of another user.
HANDLE OpenMadeFolder(const std::wstring& path, DWORD made, bool owned, FolderError* why) {
  HANDLE folder = OpenFolder(path);
  if (folder == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    Fail(why, made != 0 ? FolderError::Kind::Create : FolderError::Kind::Open, path, made != 0 ? made : error);
    return folder;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  FolderError::Kind refused = FolderError::Kind::None;
  if (!::GetFileInformationByHandle(folder, &info))
    refused = FolderError::Kind::Open;
  else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    refused = FolderError::Kind::Link;
  else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    refused = FolderError::Kind::NotAFolder;
  else if (owned && !OwnedByUser(folder))
    refused = FolderError::Kind::NotOwned;
  if (refused == FolderError::Kind::None) return folder;
  Fail(why, refused, path, refused == FolderError::Kind::Open ? ::GetLastError() : 0);
  ::CloseHandle(folder);
  return INVALID_HANDLE_VALUE;
}

// The folder checked and held; INVALID_HANDLE_VALUE when it cannot be made or is not ours.
HANDLE OpenPrivateFolder(const std::wstring& path, bool withParents, FolderError* why = nullptr) {
  if (path.empty()) {
    Fail(why, FolderError::Kind::Open, path, ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  return OpenMadeFolder(path, MakeFolder(path, withParents), true, why);
}

std::wstring FolderPath(HANDLE folder) {
  const DWORD size = ::GetFinalPathNameByHandleW(folder, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (size == 0) return {};
  std::wstring path(size, L'\0');
  const DWORD n = ::GetFinalPathNameByHandleW(folder, path.data(), size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0 || n >= size) return {};
  path.resize(n);
  return path;
}

}  // namespace

bool CreatePrivateFolder(const std::wstring& path) {
  HANDLE folder = OpenPrivateFolder(path, true);
  if (folder == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(folder);
  return true;
}

bool IsPrivateFolder(const std::wstring& path) {
  HANDLE folder = OpenFolder(path);
  if (folder == INVALID_HANDLE_VALUE) return false;
  const bool ok = IsRealFolderOfUser(folder);
  ::CloseHandle(folder);
  return ok;
}

SafeFile SafeFile::OpenForWrite(const std::string& path, Mode mode) { return Open(-1, path, mode); }

SafeFile SafeFile::Open(std::intptr_t folder, const std::string& path, Mode mode) {
  SafeFile failed;
  if (path.empty() || path.find('\0') != std::string::npos) {
    failed.error_ = ERROR_INVALID_NAME;
    return failed;
  }
  std::wstring full = FromFsBytes(path);
  if (folder != -1) {
    const std::wstring base = FolderPath(AsHandle(folder));
    if (base.empty()) {
      failed.error_ = ::GetLastError();
      return failed;
    }
    full = base + (base.back() == L'\\' ? L"" : L"\\") + full;
  }
  // Not truncated here: the file is emptied only after it is known to be ours.
  HANDLE h = ::CreateFileW(LongPathForm(full).c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    failed.error_ = ::GetLastError();
    return failed;
  }
  SafeFile file(FromHandle(h));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h, &info)) {
    file.error_ = ::GetLastError();
  } else if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) {
    file.error_ = ERROR_INVALID_PARAMETER;
  } else if (::GetFileType(h) != FILE_TYPE_DISK) {
    file.error_ = ERROR_INVALID_PARAMETER;
  } else if (!OwnedByUser(h)) {
    file.error_ = ERROR_ACCESS_DENIED;
  } else if (info.nNumberOfLinks != 1) {
    file.error_ = ERROR_TOO_MANY_LINKS;
  } else if (mode == Mode::Truncate && !file.Truncate()) {
    file.error_ = file.error_ ? file.error_ : ::GetLastError();
  }
  if (file.error_ != 0) {
    failed.error_ = file.error_;
    return failed;
  }
  if (mode == Mode::Append) {
    LARGE_INTEGER zero{};
    ::SetFilePointerEx(h, zero, nullptr, FILE_END);
  }
  return file;
}

bool SafeFile::Write(const void* data, std::size_t size) noexcept {
  if (fd_ < 0) return false;
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!::WriteFile(AsHandle(fd_), p, chunk, &written, nullptr) || written == 0) {
      error_ = ::GetLastError();
      if (error_ == 0) error_ = ERROR_WRITE_FAULT;
      return false;
    }
    p += written;
    size -= written;
  }
  return true;
}

bool SafeFile::AppendWhole(const void* data, std::size_t size) noexcept {
  if (fd_ < 0) return false;
  LARGE_INTEGER zero{}, before{};
  if (!::SetFilePointerEx(AsHandle(fd_), zero, &before, FILE_END)) {
    error_ = ::GetLastError();
    return false;
  }
  if (Write(data, size)) return true;
  // Cut back to the size before the call: a record is written whole or not at all.
  const std::uint32_t reason = error_;
  ::SetFilePointerEx(AsHandle(fd_), before, nullptr, FILE_BEGIN);
  ::SetEndOfFile(AsHandle(fd_));
  error_ = reason;
  return false;
}

bool SafeFile::Truncate() noexcept {
  if (fd_ < 0) return false;
  LARGE_INTEGER zero{};
  if (::SetFilePointerEx(AsHandle(fd_), zero, nullptr, FILE_BEGIN) && ::SetEndOfFile(AsHandle(fd_))) return true;
  error_ = ::GetLastError();
  return false;
}

bool SafeFile::TryLock() noexcept {
  if (fd_ < 0) return false;
  OVERLAPPED at{};
  // One byte far beyond any log's size stands for the whole file; the lock ends with the handle.
  at.Offset = 0xFFFFFFFF;
  at.OffsetHigh = 0x7FFFFFFF;
  return ::LockFileEx(AsHandle(fd_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

std::int64_t SafeFile::Position() const noexcept {
  if (fd_ < 0) return -1;
  LARGE_INTEGER zero{}, at{};
  if (!::SetFilePointerEx(AsHandle(fd_), zero, &at, FILE_CURRENT)) return -1;
  return at.QuadPart;
}

std::int64_t SafeFile::Size() const noexcept {
  if (fd_ < 0) return -1;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(AsHandle(fd_), &size)) return -1;
  return size.QuadPart;
}

void SafeFile::Close() noexcept {
  if (fd_ >= 0) ::CloseHandle(AsHandle(fd_));
  fd_ = -1;
}

PrivateFolder::~PrivateFolder() {
  if (fd_ >= 0) ::CloseHandle(AsHandle(fd_));
}

PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

PrivateFolder& PrivateFolder::operator=(PrivateFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::CloseHandle(AsHandle(fd_));
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

PrivateFolder PrivateFolder::Create(const std::wstring& path, FolderError* why) {
  return PrivateFolder(FromHandle(OpenPrivateFolder(path, false, why)));
}

PrivateFolder PrivateFolder::OpenIfPrivate(const std::wstring& path) {
  HANDLE folder = OpenFolder(path);
  if (folder == INVALID_HANDLE_VALUE) return PrivateFolder();
  if (!IsRealFolderOfUser(folder)) {
    ::CloseHandle(folder);
    return PrivateFolder();
  }
  return PrivateFolder(FromHandle(folder));
}

// The user named the folder, so the links on the way are the user's own choice (Windows has no
// rule of whose link may be followed); the folder itself must be a real folder, not a reparse
// point. Its files are opened by its full path, as every file here.
PrivateFolder PrivateFolder::OpenChosen(const std::string& path, FolderError& why) {
  why = FolderError{};
  std::wstring wide = FromFsBytes(path);
  while (wide.size() > 3 && IsSeparator(wide.back())) wide.pop_back();
  if (wide.empty() || path.find('\0') != std::string::npos) {
    Fail(&why, FolderError::Kind::Open, wide, ERROR_INVALID_NAME);
    return PrivateFolder();
  }
  return PrivateFolder(FromHandle(OpenMadeFolder(wide, MakeFolder(wide, true), false, &why)));
}

PrivateFolder PrivateFolder::Open(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return PrivateFolder();
  return PrivateFolder(FromHandle(::CreateFileW(LongPathForm(FromFsBytes(path)).c_str(), FILE_LIST_DIRECTORY,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
}

namespace {
bool IsPlainName(const std::string& name) {
  return !name.empty() && name.find_first_of("\\/:") == std::string::npos && name != "." && name != "..";
}
}  // namespace

SafeFile PrivateFolder::OpenForWrite(const std::string& name, SafeFile::Mode mode) const {
  if (fd_ < 0 || !IsPlainName(name)) {
    SafeFile failed;
    failed.error_ = fd_ < 0 ? ERROR_INVALID_HANDLE : ERROR_INVALID_NAME;
    return failed;
  }
  return SafeFile::Open(fd_, name, mode);
}

std::int64_t PrivateFolder::SizeOf(const std::string& name) const noexcept {
  if (fd_ < 0 || !IsPlainName(name)) return -2;
  const std::wstring base = FolderPath(AsHandle(fd_));
  if (base.empty()) return -2;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW((base + L"\\" + FromFsBytes(name)).c_str(), GetFileExInfoStandard, &data)) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? -1 : -2;
  }
  if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) return -2;
  return static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
}

bool PrivateFolder::Remove(const std::string& name) const noexcept {
  if (fd_ < 0 || !IsPlainName(name)) return false;
  const std::wstring base = FolderPath(AsHandle(fd_));
  // DeleteFileW removes a link itself, never what it points to.
  return !base.empty() && ::DeleteFileW((base + L"\\" + FromFsBytes(name)).c_str()) != 0;
}

}  // namespace platform
