#pragma once
// The names one record of an NTFS file table gives the enumeration, read from the table alone:
// from the record itself, or, for a file whose attributes spill into extension records, from
// those records as its attribute list names them.
//
// Contract
//   - Names(record, reference, attributes) fills Pending() with the long names of that record
//     (never a DOS name, never one below $Extend) and returns 0; nothing for a record not in use,
//     damaged, an extension of another record, or one of the file system's own files (other than
//     the root). A failed read of the table returns the system's code (kErrorReadFault when the
//     device gave less).
//   - Damaged(): how many records in use Names left out because they are damaged (they cannot be
//     parsed, have no standard information, are extensions of no file, or their attribute list
//     or the extension records it names do not hold together), counted over this object and its
//     twins. The mounted driver may still list such a file from its directory's index.
//   - The names point into the reader's chunk or into this object: they stay valid until the
//     next call of Names.
//   - ListedAttribute(reference, base, type, info): for a file with an attribute list, parses
//     into `info` the record that holds the start of its unnamed attribute of `type` (the base
//     itself or an extension record). False when the list or that record does not hold together.
//   - One object per thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/common/MftReader.h"
#include "platform/common/MftRecord.h"
#include "platform/common/NtfsLayout.h"

namespace platform::ntfs {

inline constexpr std::uint64_t kRootRecord = 5;     // FILE_root
inline constexpr std::uint64_t kExtendRecord = 11;  // FILE_Extend: the system's files are below
inline constexpr std::uint64_t kFirstUserRecord = 16;
inline constexpr std::uint64_t kRecordMask = 0xFFFFFFFFFFFFull;

// One name of a file, ready to be written as an enumeration record.
struct PendingName {
  std::uint64_t parent;
  const std::uint8_t* name;  // UTF-16LE, `length` units
  std::size_t length;
};

class TableNames {
 public:
  // Reads through `table`, which stays the caller's; `clusters` of `clusterSize` bytes make the
  // volume (an attribute list outside the table is read from them).
  TableNames(MftReader& table, std::uint64_t clusterSize, std::uint64_t clusters);
  // Reads through a table reader of its own.
  TableNames(std::unique_ptr<MftReader> table, std::uint64_t clusterSize, std::uint64_t clusters);
  TableNames(const TableNames&) = delete;
  TableNames& operator=(const TableNames&) = delete;

  std::uint32_t Names(std::uint64_t record, std::uint64_t& reference, std::uint32_t& attributes);
  const std::vector<PendingName>& Pending() const { return m_names; }
  std::uint64_t Damaged() const { return m_damaged->load(); }
  bool ListedAttribute(std::uint64_t reference, const std::uint8_t* base, std::uint32_t type,
                       MftRecordInfo& info);

  // The same volume read on a device handle of its own, for another thread; null when none can
  // be had.
  std::unique_ptr<TableNames> Twin() const;

 private:
  // The attribute list of the base record `base`, in m_list; false when it does not hold together.
  bool ReadList(const std::uint8_t* base);
  std::uint32_t ListedNames(std::uint64_t reference, const std::uint8_t* base);
  void Add(std::uint64_t parent, const std::uint8_t* name, std::size_t length);
  void CountDamaged() { m_damaged->fetch_add(1, std::memory_order_relaxed); }

  std::unique_ptr<MftReader> m_own;
  MftReader& m_table;
  const std::uint64_t m_clusterSize;
  const std::uint64_t m_clusters;
  MftRecordInfo m_info;
  MftRecordInfo m_extension;
  std::vector<PendingName> m_names;
  // A listed file's names, copied: reading its extension records moves the reader's chunk.
  std::vector<std::uint8_t> m_copied;
  std::vector<std::uint8_t> m_listBytes;
  std::vector<ListEntry> m_list;
  std::vector<Run> m_runs;
  std::shared_ptr<std::atomic<std::uint64_t>> m_damaged;
};

}  // namespace platform::ntfs
