#include "output/ScanResults.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/Path.h"
#include "platform/Text.h"

namespace output {

namespace {
const FolderFigures kNoFigures{};
}

Record& RecordList::Append() {
  const std::size_t at = m_size & (kChunkSize - 1);
  if (at == 0 && (m_size >> kChunkShift) == m_chunks.size())
    m_chunks.push_back(std::make_unique_for_overwrite<Record[]>(kChunkSize));
  Record& r = m_chunks[m_size >> kChunkShift][at];
  ++m_size;
  return r;
}

const char* ScanResults::Bytes::Copy(std::string_view text) {
  if (text.empty()) return "";
  if (text.size() > kBlock) {
    // Longer than a block (no real name is): a block of its own; the current one stays current.
    m_blocks.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
    std::memcpy(m_blocks.back().get(), text.data(), text.size());
    return m_blocks.back().get();
  }
  if (text.size() > m_left) {
    m_blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
    m_free = m_blocks.back().get();
    m_left = kBlock;
  }
  char* at = m_free;
  std::memcpy(at, text.data(), text.size());
  m_free += text.size();
  m_left -= text.size();
  return at;
}

void ScanResults::Bytes::Clear() {
  m_blocks.clear();
  m_free = nullptr;
  m_left = 0;
}

std::size_t ScanResults::FolderKeyHash::operator()(const FolderKey& k) const noexcept {
  return std::hash<std::string_view>()(k.name) ^ (static_cast<std::size_t>(k.parent) * 0x9E3779B97F4A7C15ull);
}

ScanResults::ScanResults(Options options) : m_options(options) {}
ScanResults::~ScanResults() = default;

std::uint32_t ScanResults::Component(std::uint32_t parent, std::string_view name) {
  auto it = m_folderIds.find(FolderKey{parent, name});
  if (it != m_folderIds.end()) return it->second;
  Folder f;
  f.name = m_bytes.Copy(name);
  f.parent = parent;
  f.length = static_cast<std::uint16_t>(name.size());
  const auto id = static_cast<std::uint32_t>(m_folders.size());
  m_folders.push_back(f);
  if (m_options.folderFigures) m_figures.emplace_back();
  m_folderIds.emplace(FolderKey{parent, std::string_view(f.name, f.length)}, id);
  return id;
}

// A folder's text split after each separator: "/", "data/", "x/". A piece longer than a name
// can be (only a text that is no real path) is cut into pieces that fit; the text stays exact.
std::uint32_t ScanResults::Intern(std::string_view text) {
  if (m_lastFolder != kNoFolder && text == m_lastFolderText) return m_lastFolder;
  std::uint32_t id = kNoFolder;
  std::size_t pos = 0;
  do {
    std::size_t end = text.find(platform::kPathSeparatorByte, pos);
    end = end == std::string_view::npos ? text.size() : end + 1;
    end = std::min(end, pos + std::size_t{0xFFFF});
    id = Component(id, text.substr(pos, end - pos));
    pos = end;
  } while (pos < text.size());
  m_lastFolderText.assign(text);
  m_lastFolder = id;
  return id;
}

ScanResults::Slot& ScanResults::SlotOf(const std::wstring& category) {
  for (Slot& s : m_slots)
    if (s.name == category) return s;
  Slot& s = m_slots.emplace_back();
  s.name = category;
  s.index = scan::CategoryIndex(category);
  return s;
}

void ScanResults::Add(const scan::FoundBatch& batch) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  const bool keepFolders = m_options.records || m_options.folderFigures;
  if (keepFolders) {
    m_batchFolders.resize(batch.FolderCount());
    for (std::uint32_t f = 0; f < batch.FolderCount(); ++f) m_batchFolders[f] = Intern(batch.FolderText(f));
  }
  // A batch mostly holds long runs of one category: its slot is looked up once per run.
  const std::wstring* category = nullptr;
  Slot* slot = nullptr;
  for (const scan::FoundRecord& r : batch.Records()) {
    if (r.category != category) {
      category = r.category;
      slot = &SlotOf(*category);
      if (m_options.records && !slot->list) slot->list.reset(new RecordList(this));
    }
    if (slot->index >= 0) {
      const auto i = static_cast<std::size_t>(slot->index);
      ++m_counts[i];
      // Sizes add up modulo 2^64, as the counters are defined.
      m_sizes[i] = static_cast<std::int64_t>(static_cast<std::uint64_t>(m_sizes[i]) + static_cast<std::uint64_t>(r.size));
      if (m_options.folderFigures) {
        Figure& fig = m_figures[m_batchFolders[r.folder]][i];
        ++fig.count;
        fig.bytes = static_cast<std::int64_t>(static_cast<std::uint64_t>(fig.bytes) + static_cast<std::uint64_t>(r.size));
      }
    }
    if (!m_options.records) continue;
    Record& stored = slot->list->Append();
    stored.name = m_bytes.Copy(batch.Name(r));
    stored.nameLength = r.nameLength;
    stored.size = r.size;
    stored.modified = r.modified;
    stored.status = r.status;
    stored.folder = m_batchFolders[r.folder];
  }
}

void ScanResults::Add(const std::wstring& category, const scan::FileProperty& record) {
  scan::FoundBatch one;
  one.Add(category, record);
  Add(one);
}

const RecordList* ScanResults::Find(const std::wstring& category) const {
  for (const Slot& s : m_slots)
    if (s.name == category) return s.list.get();
  return nullptr;
}

std::int64_t ScanResults::TotalCount() const {
  std::uint64_t total = 0;
  for (auto c : m_counts) total += c;
  return static_cast<std::int64_t>(total);
}

std::int64_t ScanResults::TotalSize() const {
  std::uint64_t total = 0;
  for (auto s : m_sizes) total += static_cast<std::uint64_t>(s);
  return static_cast<std::int64_t>(total);
}

void ScanResults::AppendFolderText(std::string& out, std::uint32_t folder) const {
  if (folder == kNoFolder) return;
  // Names from the folder up to its root, then written root first.
  const Folder* chain[256];
  std::size_t n = 0;
  std::size_t length = 0;
  for (std::uint32_t f = folder; f != kNoFolder; f = m_folders[f].parent) {
    if (n == std::size(chain)) {
      // Deeper than the chain holds: the rest first, by the same rule.
      AppendFolderText(out, f);
      break;
    }
    chain[n++] = &m_folders[f];
    length += m_folders[f].length;
  }
  out.reserve(out.size() + length);
  while (n > 0) {
    const Folder* f = chain[--n];
    out.append(f->name, f->length);
  }
}

const FolderFigures& ScanResults::FiguresOf(std::uint32_t folder) const {
  return m_options.folderFigures && folder < m_figures.size() ? m_figures[folder] : kNoFigures;
}

std::string ScanResults::PathBytes(const Record& record) const {
  std::string bytes;
  AppendFolderText(bytes, record.folder);
  bytes += record.Name();
  return bytes;
}

scan::FileProperty ScanResults::Property(const Record& record) const {
  scan::FileProperty p;
  p.Path = platform::FromFsBytes(PathBytes(record));
  p.Size = record.size;
  p.Modified = record.Modified();
  return p;
}

void ScanResults::Reset() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_slots.clear();
  m_folders.clear();
  m_folders.shrink_to_fit();
  m_figures.clear();
  m_figures.shrink_to_fit();
  m_folderIds.clear();
  m_folderIds.rehash(0);
  m_bytes.Clear();
  m_lastFolderText.clear();
  m_lastFolder = kNoFolder;
  m_counts.fill(0);
  m_sizes.fill(0);
  m_stopRequested = false;
  m_closeRequested = false;
}

}  // namespace output
