#include "platform/Directory.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/Text.h"
#include "platform/common/EntryStats.h"
#include "platform/win32/LongPath.h"

namespace platform {

// A folder is listed whole when it is opened, through the very handle whose attributes were
// checked (GetFileInformationByHandleEx, full directory information): a junction or link swapped
// in after the check cannot be followed, since the listing is read from what was checked. Every
// entry comes with its attributes, size and last-write time (the find data's: the unnamed
// stream's end of file, the last write), handed out with its name by Next, so a file costs no
// second call. (On NTFS a folder's copy of a hard-linked file's size and time can lag behind a
// write made through another of its names; the walk reports what the folder lists, as a
// find-file walk does.) A
// reparse point (junction, symbolic link, mount point of another volume) is reported as a link
// and never opened. Paths are kept in the "\\?\" form, so that a folder of any depth can be listed.
struct DirectoryListing {
  std::wstring path;  // "\\?\C:\folder", no trailing separator but for a drive's root
  std::uint64_t volume = 0;  // the serial number of the volume the folder is on
  std::string names;  // the entries' names, each followed by a NUL
  struct Item {
    std::size_t name = 0;  // offset into names
    std::size_t length = 0;
    FileStat stat;
  };
  std::vector<Item> items;
  std::unordered_map<std::string_view, std::size_t> index;  // name -> item, built on first StatAt
  // Shares of one listing may be read by several threads at once: the index is built once.
  std::once_flag indexed;

  std::string_view NameOf(const Item& item) const { return {names.data() + item.name, item.length}; }

  bool Find(std::string_view name, FileStat& out) {
    std::call_once(indexed, [this] {
      for (std::size_t i = 0; i < items.size(); ++i) index.emplace(NameOf(items[i]), i);
    });
    const auto it = index.find(name);
    if (it == index.end()) return false;
    out = items[it->second].stat;
    return true;
  }
};

namespace {

std::wstring ChildPath(const std::wstring& parent, std::string_view name) {
  std::wstring path = parent;
  if (path.empty() || path.back() != L'\\') path.push_back(L'\\');
  path += FromFsBytes(name);
  return path;
}

bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("\\/") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

EntryType TypeOf(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryType::Symlink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryType::Directory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryType::Other;
  return EntryType::File;
}

// Attributes of a name asked of the system (not taken from a listing), without following it.
bool StatPath(const std::wstring& path, FileStat& out) {
  entry_stats::Count();
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  out.type = TypeOf(data.dwFileAttributes);
  out.size = static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
  FromFileTime(data.ftLastWriteTime.dwLowDateTime, data.ftLastWriteTime.dwHighDateTime, out.mtimeSeconds,
               out.mtimeNanoseconds);
  return true;
}

}  // namespace

StatHandle::~StatHandle() = default;

bool StatHandle::StatAt(std::string_view name, FileStat& out) const {
  if (!m_listing) return false;
  if (const_cast<DirectoryListing&>(*m_listing).Find(name, out)) return true;
  return IsPlainName(name) && StatPath(ChildPath(m_listing->path, name), out);
}

Directory::Directory() = default;
Directory::~Directory() = default;

namespace {

// Opens a folder for listing. `followLink`: the caller named it, so a link there is followed;
// otherwise a reparse point is opened as itself, and refused below.
HANDLE OpenFolder(const std::wstring& path, bool followLink) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, flags,
                       nullptr);
}

// What the handle is, not what its path names now: a folder, and no reparse point.
bool IsPlainFolder(HANDLE h) {
  FILE_BASIC_INFO info{};
  if (!::GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info)) return false;
  if (!(info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    ::SetLastError(ERROR_DIRECTORY);
    return false;
  }
  return true;
}

// What a folder is, whichever path leads to it: its volume and its number there.
bool IdOf(HANDLE h, std::uint64_t& volume, std::uint64_t& index) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h, &info)) return false;
  volume = info.dwVolumeSerialNumber;
  index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return true;
}

// A folder's number on its volume, without the volume's own: one cheap question of the handle,
// where asking for both (GetFileInformationByHandle) also asks the volume for its serial number,
// which costs far more than the folder's whole listing under Wine.
bool IndexOf(HANDLE h, std::uint64_t& index) {
  struct IoStatus {
    union {
      LONG status;
      void* pointer;
    };
    ULONG_PTR information;
  };
  using Query = LONG(WINAPI*)(HANDLE, IoStatus*, void*, ULONG, int);
  static const Query query = [] {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll ? reinterpret_cast<Query>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtQueryInformationFile")))
                 : nullptr;
  }();
  constexpr int kFileInternalInformation = 6;  // the file's index number (LARGE_INTEGER)
  LARGE_INTEGER number{};
  IoStatus io{};
  if (query && query(h, &io, &number, sizeof number, kFileInternalInformation) >= 0) {
    index = static_cast<std::uint64_t>(number.QuadPart);
    return true;
  }
  std::uint64_t volume = 0;
  return IdOf(h, volume, index);
}

struct HandleCloser {
  HANDLE h;
  ~HandleCloser() {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
};

}  // namespace

bool Directory::Load(std::wstring path, bool followLink, const std::uint64_t* volume) {
  Close();
  while (path.size() > 7 && path.back() == L'\\') path.pop_back();  // keeps "\\?\C:\"
  HandleCloser folder{OpenFolder(path, followLink)};
  FolderId id;
  if (folder.h == INVALID_HANDLE_VALUE || !IsPlainFolder(folder.h)) return false;
  // A folder reached from another through plain folders (none a reparse point, so no other
  // volume's mount point) lies on that folder's volume.
  if (volume) {
    id.volume = *volume;
    if (!IndexOf(folder.h, id.index)) return false;
  } else if (!IdOf(folder.h, id.volume, id.index)) {
    return false;
  }
  auto listing = std::make_shared<DirectoryListing>();
  listing->path = std::move(path);
  listing->volume = id.volume;
  // Large reads: a folder of thousands of entries takes a few calls.
  std::vector<std::uint64_t> buffer(64 * 1024 / sizeof(std::uint64_t));
  std::string name;
  for (FILE_INFO_BY_HANDLE_CLASS kind = FileFullDirectoryRestartInfo;; kind = FileFullDirectoryInfo) {
    if (!::GetFileInformationByHandleEx(folder.h, kind, buffer.data(),
                                        static_cast<DWORD>(buffer.size() * sizeof(buffer[0])))) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_NO_MORE_FILES) break;
      ::SetLastError(error);
      return false;
    }
    const auto* base = reinterpret_cast<const unsigned char*>(buffer.data());
    for (std::size_t offset = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_FULL_DIR_INFO*>(base + offset);
      name.clear();
      AppendFsBytes(name, std::wstring_view(entry->FileName, entry->FileNameLength / sizeof(wchar_t)));
      DirectoryListing::Item item;
      item.name = listing->names.size();
      item.length = name.size();
      item.stat.type = TypeOf(entry->FileAttributes);
      item.stat.size = entry->EndOfFile.QuadPart;
      FromFileTime(entry->LastWriteTime.LowPart, static_cast<std::uint32_t>(entry->LastWriteTime.HighPart),
                   item.stat.mtimeSeconds, item.stat.mtimeNanoseconds);
      listing->names.append(name);
      listing->names.push_back('\0');
      listing->items.push_back(item);
      if (entry->NextEntryOffset == 0) break;
      offset += entry->NextEntryOffset;
    }
  }
  m_listing = std::move(listing);
  m_id = id;
  m_next = 0;
  m_detached = false;
  return true;
}

bool Directory::OpenPath(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) {
    ::SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  std::wstring wide = FromFsBytes(path);
  if (wide.size() == 2 && wide[1] == L':') wide.push_back(L'\\');  // "D:" is the drive's root
  // The caller named the folder: a relative name or one with "." and ".." is made whole first.
  if (wide.rfind(L"\\\\?\\", 0) != 0) {
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return false;
    std::wstring full(size, L'\0');
    const DWORD n = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (n == 0 || n >= size) return false;
    full.resize(n);
    wide = std::move(full);
  }
  // The folder the name leads to, through a link if it is one: checked and listed through one handle.
  return Load(LongPathForm(wide), true);
}

bool Directory::OpenAt(const Directory& parent, std::string_view name) {
  if (!parent.m_listing || parent.m_detached) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  StatHandle share(parent.m_listing);
  return OpenAt(share, name);
}

bool Directory::OpenAt(const StatHandle& share, std::string_view name) {
  entry_stats::CountOpen();
  if (!share.m_listing || !IsPlainName(name)) {
    ::SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  // Checked on the opened handle, not taken from the listing: the entry may have been replaced since.
  return Load(ChildPath(share.m_listing->path, name), false, &share.m_listing->volume);
}

bool Directory::ListingHasFacts() { return true; }

bool Directory::IsCachedChild(std::string_view) const { return false; }

bool Directory::OpenBelow(const Directory& ancestor, const std::vector<std::string_view>& components) {
  entry_stats::CountOpen();
  if (!ancestor.m_listing) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  std::wstring path = ancestor.m_listing->path;
  for (const std::string_view& name : components) {
    if (!IsPlainName(name)) {
      ::SetLastError(ERROR_INVALID_NAME);
      return false;
    }
    path = ChildPath(path, name);
    if (&name == &components.back()) break;  // the last one is checked as it is listed
    HandleCloser level{OpenFolder(path, false)};
    if (level.h == INVALID_HANDLE_VALUE || !IsPlainFolder(level.h)) return false;
  }
  return Load(path, false, &ancestor.m_listing->volume);
}

void Directory::Close() {
  m_listing.reset();
  m_next = 0;
  m_detached = false;
}

bool Directory::Next(DirEntry& entry) {
  if (!m_listing || m_next >= m_listing->items.size()) return false;
  const DirectoryListing::Item& item = m_listing->items[m_next++];
  entry.name = m_listing->NameOf(item);
  entry.type = item.stat.type;
  entry.stat = &item.stat;
  return true;
}

bool Directory::StatAt(std::string_view name, FileStat& out) const {
  if (!m_listing || m_detached) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (!IsPlainName(name)) {
    ::SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  // Asked of the system, not of the listing: the walk asks here when it wants what the entry is
  // now (after a pause, or for an entry the listing could not describe).
  return StatPath(ChildPath(m_listing->path, name), out);
}

std::shared_ptr<const StatHandle> Directory::ShareForStat() {
  if (!m_listing || m_detached) return nullptr;
  return std::shared_ptr<const StatHandle>(new StatHandle(m_listing));
}

// The listing is whole in memory from the start.
bool Directory::ListAll(std::size_t) { return m_listing != nullptr; }

std::size_t Directory::ListingBytes() const {
  if (!m_listing) return 0;
  return m_listing->path.capacity() * sizeof(wchar_t) + m_listing->names.capacity() +
         m_listing->items.capacity() * sizeof(DirectoryListing::Item);
}

bool Directory::ReattachAt(const Directory& parent, std::string_view name) {
  return Reattach(parent, {name});
}

bool Directory::ReadFacts(const std::function<bool(const DirEntry&)>&, const std::function<bool()>&) {
  return m_listing != nullptr;
}

void Directory::Swap(Directory& other) noexcept {
  std::swap(m_listing, other.m_listing);
  std::swap(m_next, other.m_next);
  std::swap(m_detached, other.m_detached);
  std::swap(m_id, other.m_id);
}

// The listing is in memory from the start and no system handle stays open, so detaching only
// marks the object as the contract describes it.
bool Directory::Detach() {
  if (!m_listing) return false;
  m_detached = true;
  return true;
}

// A detached level keeps only its listing and path. It takes its place again only where that
// path still leads to the very folder it listed (ReattachFrom), or, by names below an ancestor, to
// a folder that no link or junction leads to (Reattach): a folder moved away, or replaced by a
// junction, while the walk was below it is never used through its old path.
bool Directory::Reattach(const Directory& ancestor, const std::vector<std::string_view>& components) {
  if (!m_listing || !m_detached || !ancestor.HasHandle()) return false;
  std::wstring path = ancestor.m_listing->path;
  HandleCloser folder{INVALID_HANDLE_VALUE};
  for (const std::string_view& name : components) {
    if (!IsPlainName(name)) {
      ::SetLastError(ERROR_INVALID_NAME);
      return false;
    }
    path = ChildPath(path, name);
    if (folder.h != INVALID_HANDLE_VALUE) ::CloseHandle(folder.h);
    folder.h = OpenFolder(path, false);
    if (folder.h == INVALID_HANDLE_VALUE || !IsPlainFolder(folder.h)) return false;
  }
  FolderId id;
  if (folder.h == INVALID_HANDLE_VALUE || path != m_listing->path || !IdOf(folder.h, id.volume, id.index)) return false;
  m_id = id;
  m_detached = false;
  return true;
}

bool Directory::ReattachFrom(const Directory& child) {
  if (!m_listing || !m_detached || !child.HasHandle()) return false;
  HandleCloser folder{OpenFolder(m_listing->path, false)};
  FolderId id;
  if (folder.h == INVALID_HANDLE_VALUE || !IsPlainFolder(folder.h) || !IdOf(folder.h, id.volume, id.index) || id != m_id)
    return false;  // moved away or replaced: the caller goes the long way
  m_detached = false;
  return true;
}

}  // namespace platform
