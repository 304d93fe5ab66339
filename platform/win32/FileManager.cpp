#include "platform/FileManager.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <map>

#include "platform/testing/FileManagerProbe.h"
#include "platform/win32/ComScope.h"

namespace platform {

namespace {

// "C:\a\b.doc" -> "C:\a"; "\\server\share\b.doc" -> "\\server\share". Empty for anything else.
std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos || slash + 1 >= path.size()) return {};
  if (slash == 2 && path[1] == L':') return path.substr(0, 3);  // a drive's root keeps its "\"
  return path.substr(0, slash);
}

bool IsAbsolute(const std::wstring& path) {
  const bool drive = path.size() >= 3 && ((path[0] | 0x20) >= L'a' && (path[0] | 0x20) <= L'z') &&
                     path[1] == L':' && path[2] == L'\\';
  const bool unc = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\';
  return drive || unc;
}

// One folder's files selected in one Explorer window, through the shell's item identifiers.
bool SelectInFolder(const std::wstring& folder, const std::vector<std::wstring>& files) {
  PIDLIST_ABSOLUTE folderId = ::ILCreateFromPathW(folder.c_str());
  if (folderId == nullptr) return false;
  std::vector<PIDLIST_ABSOLUTE> items;
  std::vector<PCUITEMID_CHILD> children;
  for (const std::wstring& file : files) {
    if (PIDLIST_ABSOLUTE item = ::ILCreateFromPathW(file.c_str())) {
      items.push_back(item);
      children.push_back(::ILFindLastID(item));
    }
  }
  const HRESULT result = children.empty()
                             ? E_FAIL
                             : ::SHOpenFolderAndSelectItems(folderId, static_cast<UINT>(children.size()),
                                                            children.data(), 0);
  for (PIDLIST_ABSOLUTE item : items) ::ILFree(item);
  ::ILFree(folderId);
  return SUCCEEDED(result);
}

// The Explorer itself, from the Windows folder (not found through the search path), told to
// select one file. The path goes in as one quoted item and never as a command.
bool ExplorerSelect(const std::wstring& path) {
  const std::wstring parameters = testing::ExplorerSelectParameters(path);
  if (parameters.empty()) return false;
  wchar_t windows[MAX_PATH];
  const UINT length = ::GetWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  const std::wstring explorer = std::wstring(windows, length) + L"\\explorer.exe";
  SHELLEXECUTEINFOW run{};
  run.cbSize = sizeof run;
  run.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  run.lpVerb = L"open";
  run.lpFile = explorer.c_str();
  run.lpParameters = parameters.c_str();
  run.nShow = SW_SHOWNORMAL;
  return ::ShellExecuteExW(&run) != FALSE;
}

}  // namespace

namespace testing {

std::wstring ExplorerSelectParameters(const std::wstring& path) {
  if (!IsAbsolute(path) || FolderOf(path).empty()) return {};
  // A quote would end the item early; a backslash before the closing quote would escape it (the
  // path then ends in "\", which names no file anyway); control characters have no place in a
  // name and could end the command line's reading.
  if (path.back() == L'\\') return {};
  for (wchar_t c : path)
    if (c == L'"' || c < 0x20) return {};
  return L"/select,\"" + path + L"\"";
}

}  // namespace testing

bool ShowItemsInFileManager(const std::vector<std::wstring>& paths) {
  // Grouped by folder, in the order the folders first appear: one Explorer window each.
  std::vector<std::wstring> order;
  std::map<std::wstring, std::vector<std::wstring>> byFolder;
  for (const std::wstring& path : paths) {
    if (!IsAbsolute(path)) continue;
    const std::wstring folder = FolderOf(path);
    if (folder.empty()) continue;
    auto [at, added] = byFolder.try_emplace(folder);
    if (added) order.push_back(folder);
    at->second.push_back(path);
  }
  if (order.empty()) return false;
  ComScope com;
  bool all = true;
  for (const std::wstring& folder : order) {
    const std::vector<std::wstring>& files = byFolder[folder];
    if (!SelectInFolder(folder, files) && !ExplorerSelect(files.front())) all = false;
  }
  return all;
}

bool OpenInBrowser(const std::wstring& url) {
  ComScope com;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // No box of the shell's own: the caller shows the address when nothing opens it.
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = url.c_str();
  info.nShow = SW_SHOW;
  return ::ShellExecuteExW(&info) != FALSE;
}

}  // namespace platform
