#include "platform/KnownFolders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/CaseFold.h"
#include "platform/Environment.h"
#include "platform/Text.h"
#include "platform/common/SystemFolders.h"
#include "platform/win32/LongPath.h"

namespace platform {

// Windows keeps the user's cache and trash in folders of its own (the browser cache among the
// known folders, the recycle folders under each drive's root), so the desktop conventions of
// Linux have no answer here.
std::optional<std::string> UserCacheFolder(const FolderFacts&) { return std::nullopt; }
std::optional<std::string> UserTrashFolder(const FolderFacts&) { return std::nullopt; }
std::string VolumeTrashName(const FolderFacts&) { return {}; }

std::string TempFolder(const FolderFacts&) { return ToFsBytes(TempPath()); }

std::vector<SystemFolder> SystemFolders(const FolderFacts& facts) {
  std::vector<SystemFolder> folders;
  for (const std::string& known : facts.knownFolders) folders.push_back({known, false});
  // The temporary path may be given in its short (8.3) form; the walk sees long names.
  folders.push_back({TempFolder(facts), true});
  return folders;
}

namespace {

std::optional<std::string> KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::optional<std::string> out;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &path)) && path && *path) out = ToFsBytes(path);
  // The shell allocates the string with COM's task allocator, and the caller frees it whether or
  // not the call succeeded.
  if (path) ::CoTaskMemFree(path);
  return out;
}

// Adds a separator only where one is missing: "C:\" and "a" give "C:\a", and so do "C:" and "a".
std::wstring Child(const std::string& dir, const std::string& name) {
  std::wstring path = FromFsBytes(dir);
  if (path.empty() || path.back() != L'\\') path.push_back(L'\\');
  return path + FromFsBytes(name);
}

}  // namespace

namespace system_folders {

bool Exists(const std::string& path) {
  return ::GetFileAttributesW(LongPathForm(FromFsBytes(path)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::vector<std::string>> ListNames(const std::string& dir) {
  WIN32_FIND_DATAW data{};
  const std::wstring pattern = LongPathForm(Child(dir, "*"));
  HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<std::string> names;
  do names.push_back(ToFsBytes(data.cFileName));
  while (::FindNextFileW(find, &data));
  ::FindClose(find);
  return names;
}

// Windows itself ignores the case of names, beyond ASCII too.
std::optional<std::string> MatchName(const std::vector<std::string>& names, const std::string& name) {
  const std::wstring wanted = FromFsBytes(name);
  for (const std::string& entry : names)
    if (EqualNoCase(FromFsBytes(entry), wanted)) return entry;
  return std::nullopt;
}

void AddOwnFacts(FolderFacts& f) {
  if (auto home = f.environment("USERPROFILE")) f.home = *home;
  // The long form of each component, then the final path behind links and junctions.
  f.resolve = [](const std::string& path) {
    const std::wstring wide = FromFsBytes(path);
    HANDLE h = ::CreateFileW(LongPathForm(wide).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      const DWORD size = ::GetFinalPathNameByHandleW(h, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      std::wstring final(size, L'\0');
      const DWORD n = size ? ::GetFinalPathNameByHandleW(h, final.data(), size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS) : 0;
      ::CloseHandle(h);
      if (n > 0 && n < size) {
        final.resize(n);
        if (final.rfind(L"\\\\?\\UNC\\", 0) == 0) final = L"\\\\" + final.substr(8);
        else if (final.rfind(L"\\\\?\\", 0) == 0) final = final.substr(4);
        return ToFsBytes(final);
      }
    }
    const DWORD size = ::GetLongPathNameW(wide.c_str(), nullptr, 0);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD n = ::GetLongPathNameW(wide.c_str(), full.data(), size);
    if (n == 0 || n >= size) return path;
    full.resize(n);
    return ToFsBytes(full);
  };
  for (const KNOWNFOLDERID* id : {&FOLDERID_Windows, &FOLDERID_ProgramFilesX86, &FOLDERID_ProgramFilesX64,
                                  &FOLDERID_InternetCache})
    if (auto path = KnownFolder(*id)) f.knownFolders.push_back(*path);
}

}  // namespace system_folders

}  // namespace platform
