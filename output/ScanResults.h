#pragma once
// ScanResults: the memory store of one scan's found files, behind the scan output
// (output/ScanOutput.h).
//
// Contract
//   - Folders are kept once: each is its parent and its own name (the file system's bytes, with
//     the separator that follows it), so a folder's text is its parent's text and its name; a
//     root's name is the text up to and including its first separator.
//   - Each record holds its folder, its name as the file system's exact bytes, its size and its
//     modification date; folder text + name is the reported path's bytes exactly. Records lie in
//     chunks that never move: the address of a record, and a list returned by Find, stay valid
//     until Reset. A stored record never changes.
//   - Category map: category name (compared exactly) -> the list of its records in the order they
//     were added. A list exists only for a name that has at least one record; a name that is not
//     one of the four gets a list but touches no counter. Without `records` (Options) no list is
//     kept: the counters and the folder figures still are.
//   - Counters, 64-bit: for each of the four categories (scan/Categories.h order) the count equals
//     the number of records added under it and the size the sum of their sizes (modulo 2^64).
//   - Folder figures (with `folderFigures`): for each folder and category the files found directly
//     in it and their bytes.
//   - Used on one thread at a time: the window's, or a front end's under its own lock. Add holds
//     the (recursive) lock; readers do not take it. An Add may come between two steps of a reader
//     on the same thread (from a nested message loop); it only appends, so what a reader holds
//     stays where it is.
//   - Reset empties the store and zeroes the counters and both request flags; the options stay.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "scan/Categories.h"
#include "scan/FileProperty.h"
#include "scan/FoundBatch.h"

namespace output {

inline constexpr std::uint32_t kNoFolder = 0xFFFFFFFFu;

// One found file as the store keeps it: 32 bytes and its name's bytes.
struct Record {
  const char* name = nullptr;
  std::int64_t size = 0;
  double modified = 0.0;
  std::uint32_t folder = 0;
  std::uint16_t nameLength = 0;
  std::uint8_t status = scan::OleDateTime::valid;

  std::string_view Name() const { return std::string_view(name, nameLength); }
  scan::OleDateTime Modified() const {
    return scan::OleDateTime(modified, static_cast<scan::OleDateTime::Status>(status));
  }
};

class ScanResults;

// One category's records in the order they were added.
class RecordList {
 public:
  static constexpr std::size_t kChunkShift = 12;  // 4,096 records, 128 KiB a chunk
  static constexpr std::size_t kChunkSize = std::size_t{1} << kChunkShift;

  std::size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  const Record& operator[](std::size_t i) const { return m_chunks[i >> kChunkShift][i & (kChunkSize - 1)]; }
  const Record& front() const { return (*this)[0]; }
  const Record& back() const { return (*this)[m_size - 1]; }
  // The store the records belong to: their folders and the FileProperty made of each.
  const ScanResults& Store() const { return *m_store; }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Record;
    using difference_type = std::ptrdiff_t;
    using pointer = const Record*;
    using reference = const Record&;
    const_iterator(const RecordList* list, std::size_t i) : m_list(list), m_i(i) {}
    reference operator*() const { return (*m_list)[m_i]; }
    pointer operator->() const { return &(*m_list)[m_i]; }
    const_iterator& operator++() { ++m_i; return *this; }
    bool operator==(const const_iterator& o) const { return m_i == o.m_i; }
   private:
    const RecordList* m_list;
    std::size_t m_i;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, m_size}; }

 private:
  friend class ScanResults;
  explicit RecordList(const ScanResults* store) : m_store(store) {}
  Record& Append();

  const ScanResults* m_store;
  std::vector<std::unique_ptr<Record[]>> m_chunks;
  std::size_t m_size = 0;
};

// The bytes and count of one category in one folder.
struct Figure {
  std::uint64_t count = 0;
  std::int64_t bytes = 0;
};
using FolderFigures = std::array<Figure, scan::kCategoryCount>;

// What a store keeps beside its counters.
struct StoreOptions {
  bool records = true;         // every file's record (lists, details window)
  bool folderFigures = false;  // per-folder figures
};

class ScanResults {
 public:
  using Options = StoreOptions;

  explicit ScanResults(Options options = {});
  ~ScanResults();
  ScanResults(const ScanResults&) = delete;
  ScanResults& operator=(const ScanResults&) = delete;

  const Options& GetOptions() const { return m_options; }

  // Adds every file of the batch in its order under one hold of the lock.
  void Add(const scan::FoundBatch& batch);
  // One file, as a batch of one would add it.
  void Add(const std::wstring& category, const scan::FileProperty& record);

  // The category's list, or nullptr when it has no record (or records are not kept). Valid
  // until Reset.
  const RecordList* Find(const std::wstring& category) const;

  std::int64_t CategoryCount(int index) const { return static_cast<std::int64_t>(m_counts.at(static_cast<std::size_t>(index))); }
  std::int64_t CategorySize(int index) const { return m_sizes.at(static_cast<std::size_t>(index)); }
  std::int64_t TotalCount() const;
  std::int64_t TotalSize() const;

  // Folders: ids 0 .. FolderCount()-1; a parent's id is below its children's.
  std::size_t FolderCount() const { return m_folders.size(); }
  std::uint32_t ParentOf(std::uint32_t folder) const { return m_folders[folder].parent; }
  // The folder's text (file-system bytes), appended to `out`.
  void AppendFolderText(std::string& out, std::uint32_t folder) const;
  std::string FolderText(std::uint32_t folder) const {
    std::string s;
    AppendFolderText(s, folder);
    return s;
  }
  // Files found directly in the folder (with folderFigures; zeros otherwise).
  const FolderFigures& FiguresOf(std::uint32_t folder) const;

  // The record's path as the file system's bytes, and its FileProperty, made on demand.
  std::string PathBytes(const Record& record) const;
  scan::FileProperty Property(const Record& record) const;

  void Reset();

  // The window's request flags, cleared by Reset.
  bool StopRequested() const { return m_stopRequested; }
  void SetStopRequested(bool on) { m_stopRequested = on; }
  bool CloseRequested() const { return m_closeRequested; }
  void SetCloseRequested(bool on) { m_closeRequested = on; }

  // The lock Add holds; the window's Start/Pause/Resume handler holds it too while it runs.
  std::recursive_mutex& Lock() { return m_lock; }

 private:
  struct Folder {
    const char* name = nullptr;
    std::uint32_t parent = kNoFolder;
    std::uint16_t length = 0;
  };
  struct FolderKey {
    std::uint32_t parent;
    std::string_view name;
    bool operator==(const FolderKey&) const = default;
  };
  struct FolderKeyHash {
    std::size_t operator()(const FolderKey& k) const noexcept;
  };
  // Names and folder names, in blocks that never move.
  class Bytes {
   public:
    const char* Copy(std::string_view text);
    void Clear();
   private:
    static constexpr std::size_t kBlock = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_free = nullptr;
    std::size_t m_left = 0;
  };
  struct Slot {
    std::wstring name;
    int index = -1;  // scan::CategoryIndex of the name
    std::unique_ptr<RecordList> list;
  };

  std::uint32_t Intern(std::string_view folderText);
  std::uint32_t Component(std::uint32_t parent, std::string_view name);
  Slot& SlotOf(const std::wstring& category);

  Options m_options;
  std::vector<Slot> m_slots;
  std::vector<Folder> m_folders;
  std::vector<FolderFigures> m_figures;
  std::unordered_map<FolderKey, std::uint32_t, FolderKeyHash> m_folderIds;
  Bytes m_bytes;
  std::string m_lastFolderText;  // the folder text interned last, and its id
  std::uint32_t m_lastFolder = kNoFolder;
  std::vector<std::uint32_t> m_batchFolders;  // a batch's folder entries -> folder ids
  std::array<std::uint64_t, scan::kCategoryCount> m_counts{};
  std::array<std::int64_t, scan::kCategoryCount> m_sizes{};
  bool m_stopRequested = false;
  bool m_closeRequested = false;
  std::recursive_mutex m_lock;
};

}  // namespace output
