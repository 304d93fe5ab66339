/*
 * Collects found records in one list per category name and keeps counts and sizes for the four
 * built-in categories. Both Add overloads and Reset work under the same lock, while Find and the
 * totals take none themselves. Counters are updated together with the lists, so totals need no
 * walk over the records.
 */
#include "scan/ScanResults.h"

namespace scan {

// Creates the list on first use: operator[] inserts an empty pointer for a new name, which is
// filled here.
ScanResults::RecordList& ScanResults::ListOf(const std::wstring& category) {
  auto& list = m_map[category];
  if (!list) list = std::make_unique<RecordList>();
  return *list;
}

// CategoryIndex gives -1 for a name outside the four; such a record is stored but not counted.
void ScanResults::Count(int index, std::int64_t size) {
  if (index < 0) return;
  const auto i = static_cast<std::size_t>(index);
  ++m_counts[i];
  // Sizes add up modulo 2^64, as the counters are defined.
  m_sizes[i] = static_cast<std::int64_t>(static_cast<std::uint64_t>(m_sizes[i]) +
                                         static_cast<std::uint64_t>(size));
}

void ScanResults::Add(const std::wstring& category, const FileProperty& record) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  ListOf(category).push_back(record);
  Count(CategoryIndex(category), record.Size);
}

void ScanResults::Add(FoundBatch& batch) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // A batch mostly holds long runs of one category: look its list up once per run.
  const std::wstring* category = nullptr;
  RecordList* list = nullptr;
  int index = -1;
  for (FoundFile& file : batch.files) {
    // Compares addresses, not texts: equal names at different addresses only cost another lookup.
    // The null start forces a lookup for the first file, so its category must not be null.
    if (file.category != category) {
      category = file.category;
      list = &ListOf(*category);
      index = CategoryIndex(*category);
    }
    const std::int64_t size = file.record.Size;
    // Moves the record out, leaving the batch with the same number of files but emptied records.
    list->push_back(std::move(file.record));
    Count(index, size);
  }
}

// Unlike ListOf, this never creates a list; an unknown category gives nullptr.
ScanResults::RecordList* ScanResults::Find(const std::wstring& category) {
  auto it = m_map.find(category);
  return it == m_map.end() ? nullptr : it->second.get();
}

const ScanResults::RecordList* ScanResults::Find(const std::wstring& category) const {
  auto it = m_map.find(category);
  return it == m_map.end() ? nullptr : it->second.get();
}

std::int32_t ScanResults::TotalCount() const {
  // Summed unsigned, so an overflow wraps instead of being undefined.
  std::uint32_t total = 0;
  for (auto c : m_counts) total += static_cast<std::uint32_t>(c);
  return static_cast<std::int32_t>(total);
}

std::int64_t ScanResults::TotalSize() const {
  std::uint64_t total = 0;
  for (auto s : m_sizes) total += static_cast<std::uint64_t>(s);
  return static_cast<std::int64_t>(total);
}

// Destroys the lists, so pointers obtained from Find are dangling afterwards.
void ScanResults::Reset() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_map.clear();
  m_counts.fill(0);
  m_sizes.fill(0);
  m_stopRequested = false;
  m_closeRequested = false;
}

}  // namespace scan
