#include "fsenum/MftEnum.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string_view>
#include <utility>

#include "log/Log.h"
#include "platform/FileAttributes.h"
#include "platform/Path.h"
#include "platform/SystemError.h"
#include "platform/Text.h"

namespace fsenum {

namespace {

// The root of the whole file system ("/"), which adds nothing before the separator that follows.
const std::wstring kRoot(1, platform::kPathSeparator);

template <typename T>
T Load(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);  // records may sit at any offset of a crafted buffer
  return v;
}

// A name that can stand as one component of a path on the mounted volume.
bool IsComponent(std::wstring_view name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  return name.find_first_of(std::wstring_view(L"/\0", 2)) == std::wstring_view::npos;
}

}  // namespace

CMftEnum::CMftEnum(std::string source, platform::VolumeJournalFactory factory,
                   BatchSettings batching)
    : IFsEnum(batching), m_source(std::move(source)), m_factory(std::move(factory)) {}

CMftEnum::~CMftEnum() { CloseAndClear(); }

bool CMftEnum::EnumerateRoot(const std::wstring& root) {
  if (root.empty()) return false;
  LOG_DEBUG(L"MFT enumeration is started");
  bool result = true;
  CloseAndClear();
  m_mismatch.clear();
  m_root = root;
  // The root's entry is the path every other path starts with; "/" itself contributes nothing
  // before the separator that follows it.
  while (m_root.size() > 1 && m_root.back() == platform::kPathSeparator) m_root.pop_back();
  try {
    // Inside the try: the last files go out before a failure clears the tables they point into.
    const FlushAtEnd flush(*this);
    if (!OpenVolume()) {
      LOG_ERROR(L"Cannot open volume " << root);
      throw platform::SystemError{m_openError};
    }
    FindNestedMounts();
    platform::UsnJournalData journal;
    QueryJournal(result, journal);
    std::uint64_t rootReference = 0;
    FindRoot(rootReference);
    AddDirectory(rootReference, platform::ToFsBytes(m_root == kRoot ? L"" : m_root), 0);
    if (WalkTable(journal) == WalkEnd::Stopped) return false;
    // Nothing has been reported yet, so the drive can still be walked instead without a file
    // reported twice; the tables are given back before the walk needs its own memory.
    if (const std::uint64_t damaged = volume->DamagedRecords(); damaged != 0)
      Mismatch(std::to_wstring(damaged) + (damaged == 1 ? L" record" : L" records") +
               L" of the table in use but damaged");
    if (!m_mismatch.empty() || !CheckChains(rootReference)) {
      CloseAndClear();
      return result;
    }
    ResolveAndReport();
    return result;
  } catch (...) {
    // A system error keeps what the journal query made of the result; anything else (memory
    // exhausted by a huge table, ...) fails the volume. Either ends this volume only: the scan of
    // the other drives goes on, and the memory gathered so far is given back.
    const platform::Failure failure = platform::DescribeError(std::current_exception());
    LOG_ERROR(failure.RecordText(L"MFT enumeration failed"));
    CloseAndClear();
    return failure.kind == platform::Failure::Kind::System && result;
  }
}

bool CMftEnum::OpenVolume() {
  m_openError = 0;
  std::uint32_t error = 0;
  volume = m_factory ? m_factory(m_source, error) : nullptr;
  // A factory that fails without saying why still failed.
  if (!volume) m_openError = error ? error : platform::kErrorOpenFailed;
  return volume != nullptr;
}

void CMftEnum::CreateJournal() {
  platform::CreateUsnJournalData data;
  data.MaximumSize = kJournalMaximumSize;
  data.AllocationDelta = kJournalAllocationDelta;
  volume->CreateJournal(data);  // the query that follows tells whether it worked
}

void CMftEnum::WaitForJournalDeletion() {
  platform::DeleteUsnJournalData data;
  data.UsnJournalID = 0;
  data.DeleteFlags = platform::kUsnDeleteFlagNotify;
  volume->DeleteJournal(data);
}

void CMftEnum::CloseAndClear() {
  volume.reset();
  dirNames.Clear();
  std::vector<std::uint64_t>().swap(dirParents);
  dirIndex.Clear();
  fileNames.Clear();
  std::vector<std::uint64_t>().swap(fileParents);
  std::vector<std::uint64_t>().swap(fileReferences);
  std::vector<std::uint8_t>().swap(fileCategories);
  m_categoryNames.clear();
}

void CMftEnum::QueryJournal(bool& result, platform::UsnJournalData& journal) {
  journal = platform::UsnJournalData{};
  std::uint32_t error = 0;
  int attempts = 0;
  while (true) {
    if (!result) throw platform::SystemError{error};
    error = volume->QueryJournal(journal);
    if (error == 0) return;
    if (error == platform::kErrorJournalDeleteInProgress && attempts < kMaxJournalAttempts) {
      ++attempts;
      LOG_DEBUG(L"The system is deleting a journal. We need to wait for it to finish before "
                L"trying to query it again.");
      WaitForJournalDeletion();
    } else if (error == platform::kErrorJournalNotActive && attempts < kMaxJournalAttempts) {
      ++attempts;
      LOG_DEBUG(L"The journal is not active on the volume. We need to create it and then query "
                L"for its information again");
      CreateJournal();
    } else {
      LOG_ERROR(L"Some other error happened while querying the journal information. There is "
                L"nothing we can do from here");
      result = false;
    }
  }
}

void CMftEnum::FindRoot(std::uint64_t& rootReference) {
  // The mount point must be there and be a directory: the paths of every file start with it.
  platform::FileAttributeData root;
  std::uint32_t error = platform::GetFileAttributesNoFollow(m_root, root);
  if (error == 0 && !root.isDirectory) error = platform::kErrorNotADirectory;
  if (error != 0) {
    LOG_ERROR(L"Cannot create file for drive " << m_root);
    throw platform::SystemError{error};
  }
  error = volume->QueryRootReference(rootReference);
  if (error != 0) {
    // The mount shows a root, the table has none: no path could be built from it.
    Mismatch(L"the root directory's record cannot be read (" + platform::SystemMessage(error) + L")");
    LOG_ERROR(L"Cannot get file information by handle");
    throw platform::SystemError{error};
  }
}

CMftEnum::WalkEnd CMftEnum::WalkTable(const platform::UsnJournalData& journal) {
  platform::MftEnumData request;
  request.StartFileReferenceNumber = 0;
  request.LowUsn = 0;
  request.HighUsn = journal.NextUsn;
  std::vector<std::uint8_t> buffer(platform::kEnumBufferSize, 0);
  while (true) {
    std::size_t returned = 0;
    if (volume->EnumerateUsnData(request, buffer.data(), buffer.size(), returned) != 0) break;
    // A request that claims more than the buffer, or no start number, ends the walk like a
    // failed one: nothing past the buffer is ever read.
    if (returned < 8 || returned > buffer.size()) break;
    bool fits = true;
    for (std::size_t at = 8; at < returned;) {
      if (!WaitForRunOrStop()) return WalkEnd::Stopped;
      std::size_t length = 0;
      if (!TakeRecord(buffer.data() + at, returned - at, length)) {
        fits = false;
        break;
      }
      at += length;
    }
    const std::uint64_t next = Load<std::uint64_t>(buffer.data());
    // A damaged record, or a device that would hand out the same part of the table again,
    // ends the walk with what has been gathered.
    if (!fits || next == request.StartFileReferenceNumber) break;
    request.StartFileReferenceNumber = next;
  }
  return WalkEnd::Complete;
}

bool CMftEnum::TakeRecord(const std::uint8_t* record, std::size_t available,
                          std::size_t& length) {
  namespace usn = platform::usn;
  if (available < usn::kFixedSize) return false;
  length = Load<std::uint32_t>(record + usn::kRecordLength);
  // Records follow each other at 8-byte steps; one that is shorter than its fixed part, longer
  // than what is left, or whose name lies outside it is damage.
  if (length < usn::kFixedSize || length > available || length % 8 != 0) return false;
  const std::size_t nameLength = Load<std::uint16_t>(record + usn::kFileNameLength);
  const std::size_t nameOffset = Load<std::uint16_t>(record + usn::kFileNameOffset);
  if (nameLength % 2 != 0 || nameOffset < usn::kFixedSize || nameOffset > length ||
      nameLength > length - nameOffset)
    return false;

  const std::uint64_t reference = Load<std::uint64_t>(record + usn::kFileReferenceNumber);
  const std::uint64_t parent = Load<std::uint64_t>(record + usn::kParentFileReferenceNumber);
  const std::uint32_t attributes = Load<std::uint32_t>(record + usn::kFileAttributes);
  const bool directory = (attributes & platform::kFileAttributeDirectory) != 0;
  const std::wstring* category = nullptr;
  if (!directory && !Categories().NeedsFullText()) {
    // Most files match nothing: their extension alone settles it, and the rest of the name is
    // never decoded.
    const std::uint8_t* name = record + nameOffset;
    std::size_t dot = nameLength / 2;
    while (dot > 0 && Load<std::uint16_t>(name + 2 * (dot - 1)) != u'.') --dot;
    if (dot == 0) return true;
    platform::FromNtfsName(name + 2 * dot, nameLength / 2 - dot, m_name);
    category = Categories().MatchExtension(m_name);
    if (!category) return true;
  }
  platform::FromNtfsName(record + nameOffset, nameLength / 2, m_name);
  if (!IsComponent(m_name)) return true;  // skipped, but the walk goes on

  if (directory) {
    m_nameBytes.clear();
    platform::AppendFsBytes(m_nameBytes, m_name);
    AddDirectory(reference, m_nameBytes, parent);
    return true;
  }
  if (!category) category = Categories().Match(m_name);
  if (!category) return true;
  m_nameBytes.clear();
  platform::AppendFsBytes(m_nameBytes, m_name);
  fileNames.Add(m_nameBytes);
  fileParents.push_back(parent);
  fileReferences.push_back(reference);
  fileCategories.push_back(CategoryIndex(*category));
  return true;
}

std::uint8_t CMftEnum::CategoryIndex(const std::wstring& category) {
  for (std::size_t i = 0; i < m_categoryNames.size(); ++i)
    if (*m_categoryNames[i] == category) return static_cast<std::uint8_t>(i);
  // Categories come from the category table, which holds a handful of entries.
  if (m_categoryNames.size() > 255) throw std::bad_alloc();
  m_categoryNames.push_back(&category);
  return static_cast<std::uint8_t>(m_categoryNames.size() - 1);
}

bool CMftEnum::AddDirectory(std::uint64_t number, std::string_view name, std::uint64_t parent) {
  const auto index = static_cast<std::uint32_t>(dirNames.size());
  if (!dirIndex.Insert(number, index)) return false;
  dirNames.Add(name);
  dirParents.push_back(parent);
  return true;
}

bool CMftEnum::BuildDirectoryBytes(std::uint64_t number, std::string& path) const {
  path.clear();
  // A consistent volume has no loop in its parent chains once the root is seeded; a damaged one
  // might. No chain is longer than the number of directories.
  std::size_t steps = dirNames.size();
  // The chain runs leaf first. Each name goes in reversed and the whole is reversed at the end,
  // which joins the names root first without a list of them: no per-thread scratch, whose
  // destructor at thread exit the Windows runtime has been seen to fault in.
  std::uint32_t index = 0;
  for (bool leaf = true;; leaf = false) {
    if (steps-- == 0 || !dirIndex.Find(number, index)) {
      path.clear();
      return false;
    }
    if (!leaf) path.push_back(platform::kPathSeparatorByte);
    const std::string_view name = dirNames[index];
    path.append(name.rbegin(), name.rend());
    // Only the root's entry (the first one) ends a chain: a crafted directory whose parent number
    // is 0 would otherwise yield a relative path, resolved against the current folder.
    if (index == kRootEntry) break;
    number = dirParents[index];
  }
  std::reverse(path.begin(), path.end());
  return true;
}

bool CMftEnum::BuildDirectoryPath(std::uint64_t number, std::wstring& path) const {
  std::string bytes;
  path.clear();
  if (!BuildDirectoryBytes(number, bytes)) return false;
  path = platform::FromFsBytes(bytes);
  if (path.empty()) path = kRoot;  // the root of "/" itself
  return true;
}

void CMftEnum::Mismatch(std::wstring reason) {
  if (m_mismatch.empty()) m_mismatch = std::move(reason);
}

bool CMftEnum::CheckChains(std::uint64_t rootReference) {
  // One state per directory entry: each chain is followed only as far as the first directory
  // already settled, so the whole check costs at most one lookup per directory and one per file,
  // and a loop is met as a directory still on the chain being followed.
  enum : std::uint8_t { kUnknown, kOnChain, kReachesRoot };
  std::vector<std::uint8_t> state(dirNames.size(), kUnknown);
  state[kRootEntry] = kReachesRoot;
  std::vector<std::uint32_t> chain;
  auto describe = [](std::uint64_t reference) {
    return L"record " + std::to_wstring(reference & 0xFFFFFFFFFFFFull) + L", sequence number " +
           std::to_wstring(reference >> 48);
  };
  // Why `parent`, named by the entry `child` (or by a file when there is none), is no directory.
  auto missing = [&](std::uint64_t parent, std::wstring_view childName, bool childIsFile) {
    std::wstring reason;
    if ((parent & 0xFFFFFFFFFFFFull) == (rootReference & 0xFFFFFFFFFFFFull) && parent != rootReference) {
      reason = L"the root directory does not resolve (" + describe(rootReference) +
               L", named as " + describe(parent) + L")";
    } else {
      reason = std::wstring(childIsFile ? L"the folder of \"" : L"the parent of folder \"") +
               std::wstring(childName) + L"\" (" + describe(parent) + L") is no folder of the table";
    }
    Mismatch(std::move(reason));
    return false;
  };
  const std::size_t n = fileNames.size();
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t at = 0;
    if (!dirIndex.Find(fileParents[i], at))
      return missing(fileParents[i], platform::FromFsBytes(fileNames[i]), true);
    chain.clear();
    while (state[at] == kUnknown) {
      state[at] = kOnChain;
      chain.push_back(at);
      std::uint32_t parent = 0;
      if (!dirIndex.Find(dirParents[at], parent))
        return missing(dirParents[at], platform::FromFsBytes(dirNames[at]), false);
      at = parent;
    }
    if (state[at] == kOnChain) {
      Mismatch(L"the parent chain of folder \"" + platform::FromFsBytes(dirNames[at]) + L"\" loops");
      return false;
    }
    for (std::uint32_t entry : chain) state[entry] = kReachesRoot;
  }
  return true;
}

void CMftEnum::FindNestedMounts() {
  m_nestedMounts.clear();
  const std::string root = platform::ToFsBytes(m_root);
  if (m_mounts) {
    m_nestedMounts = m_mounts->MountPointsBelow(root);
    return;
  }
  try {
    m_nestedMounts = platform::MountTable::OfSystem().MountPointsBelow(root);
  } catch (const platform::SystemError&) {
    // Without the table no subtree can be told apart; the volume is reported whole.
  }
}

bool CMftEnum::UnderOtherMount(std::string_view directory) const {
  for (const std::string& point : m_nestedMounts)
    if (platform::PathIsAtOrBelow(directory, point)) return true;
  return false;
}

bool CMftEnum::ReadAttributes(std::size_t file, const std::wstring& path, std::int64_t& size,
                              scan::UtcTime& modified) {
  platform::FileFacts facts;
  const std::uint32_t error = volume->QueryFileFacts(fileReferences[file], facts);
  if (error == platform::kErrorNotSupported) {
    platform::FileAttributeData attributes;
    if (platform::GetFileAttributesNoFollow(path, attributes) != 0) return false;
    if (attributes.isDirectory || attributes.isSymbolicLink) return false;
    facts.size = attributes.size;
    facts.modifiedSeconds = attributes.modifiedSeconds;
    facts.modifiedNanoseconds = attributes.modifiedNanoseconds;
  } else if (error != 0) {
    return false;
  }
  size = facts.size;
  modified.seconds = facts.modifiedSeconds;
  modified.nanoseconds = facts.modifiedNanoseconds;
  return true;
}

void CMftEnum::ResolveAndReport() {
  const std::size_t n = fileNames.size();
  std::string bytes;
  // The device may read the attributes of the next files together; a pause in between means
  // reading them again, so that each file is reported as it is when its turn comes.
  std::size_t expected = 0;  // files from i on that the device was told of
  for (std::size_t i = 0; i < n; ++i) {
    bool paused = false;
    if (!WaitForRunOrStop(paused)) return;
    if (paused || expected == 0) {
      expected = std::min(platform::kFileFactsAhead, n - i);
      volume->ExpectFileFacts(&fileReferences[i], expected);
    }
    --expected;
    if (!BuildDirectoryBytes(fileParents[i], bytes)) continue;
    if (!m_nestedMounts.empty() && UnderOtherMount(bytes)) continue;
    bytes.push_back(platform::kPathSeparatorByte);
    const std::size_t folderLength = bytes.size();
    bytes.append(fileNames[i]);
    const std::wstring path = platform::FromFsBytes(bytes);
    if (IsExcluded(path)) continue;
    std::int64_t size = 0;
    scan::UtcTime modified;
    if (!ReadAttributes(i, path, size, modified)) continue;
    const std::string_view all(bytes);
    ReportFound(*m_categoryNames[fileCategories[i]], all.substr(0, folderLength), all.substr(folderLength), size,
                modified);
  }
}

}  // namespace fsenum
