#pragma once
// ScanResults: what one scan has found, kept by the main window.
//
// Contract
//   - Category map: category name (compared exactly) -> list of record copies in the order they
//     were added. A list exists only for a name that has at least one record; it is created by the
//     first Add of that name and deleted by Reset or the store's destruction.
//   - Counters: for each of the four categories (scan/Categories.h order), the count equals the
//     number of records in its list and the size the sum of their Size fields (modulo 2^64). A name
//     that is not one of the four gets a list but touches no counter.
//   - Records never move: lists only grow at their tail, so the address of a stored record (and a
//     list returned by Find) stays valid until Reset. A stored record never changes: readers keep
//     what they derive from it (the details window's type names) beside it.
//   - Used on the window's thread only. Add holds the (recursive) lock; readers do not take it. An
//     Add may come between two steps of a reader on the same thread (from a nested message loop);
//     it only appends, so what a reader holds stays where it is.
//   - Reset empties the map and zeroes the counters and both request flags.
#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "scan/Categories.h"
#include "scan/FileProperty.h"
#include "scan/ScanEvents.h"

namespace scan {

class ScanResults {
 public:
  using RecordList = std::list<FileProperty>;

  ScanResults() = default;
  ScanResults(const ScanResults&) = delete;
  ScanResults& operator=(const ScanResults&) = delete;

  void Add(const std::wstring& category, const FileProperty& record);
  // Adds every file of the batch, in its order, as Add would, under one hold of the lock; the
  // records are moved out of the batch.
  void Add(FoundBatch& batch);
  // The category's list, or nullptr when it has no record. Valid until Reset.
  RecordList* Find(const std::wstring& category);
  const RecordList* Find(const std::wstring& category) const;

  std::int32_t CategoryCount(int index) const { return m_counts.at(static_cast<std::size_t>(index)); }
  std::int64_t CategorySize(int index) const { return m_sizes.at(static_cast<std::size_t>(index)); }
  std::int32_t TotalCount() const;
  std::int64_t TotalSize() const;

  void Reset();

  // The window's request flags, cleared by Reset.
  bool StopRequested() const { return m_stopRequested; }
  void SetStopRequested(bool on) { m_stopRequested = on; }
  bool CloseRequested() const { return m_closeRequested; }
  void SetCloseRequested(bool on) { m_closeRequested = on; }

  // The lock Add holds; the window's Start/Pause/Resume handler holds it too while it runs.
  std::recursive_mutex& Lock() { return m_lock; }

 private:
  RecordList& ListOf(const std::wstring& category);
  void Count(int index, std::int64_t size);  // index: CategoryIndex of the name

  std::unordered_map<std::wstring, std::unique_ptr<RecordList>> m_map;
  std::array<std::int32_t, kCategoryCount> m_counts{};
  std::array<std::int64_t, kCategoryCount> m_sizes{};
  bool m_stopRequested = false;
  bool m_closeRequested = false;
  std::recursive_mutex m_lock;
};

}  // namespace scan
