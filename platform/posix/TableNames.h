#pragma once
// The names one record of an NTFS file table gives the enumeration: read from the table without
// the library where the record holds them all, through the library where they spill into
// extension records.
//
// Contract
//   - Names(record, reference, attributes) fills Pending() with the long names of that record
//     (never a DOS name, never one below $Extend) and returns 0; nothing for a record not in use,
//     damaged, an extension of another record, or one of the file system's own files (other than
//     the root). A failed read of the table returns its errno (EIO when the device gave less).
//   - Damaged(): how many records in use Names left out because they are damaged (they cannot be
//     parsed, have no standard information, are extensions of no file, or the library cannot
//     open them), counted over this object and its twins. The mounted driver may still list such
//     a file from its directory's index.
//   - The names point into the reader's chunk or into a library inode: they stay valid until the
//     next Names or Release call. Release() gives the inode back to the library.
//   - One object per thread. Every call into the library, on any volume, is made under
//     LibraryLock(): libntfs-3g promises nothing about threads.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/posix/MftReader.h"
#include "platform/posix/MftRecord.h"

struct _ntfs_volume;
struct _ntfs_inode;

namespace platform::ntfs {

inline constexpr std::uint64_t kRootRecord = 5;     // FILE_root
inline constexpr std::uint64_t kExtendRecord = 11;  // FILE_Extend: the system's files are below
inline constexpr std::uint64_t kFirstUserRecord = 16;
inline constexpr std::uint64_t kRecordMask = 0xFFFFFFFFFFFFull;

std::mutex& LibraryLock();

// One name of a file, ready to be written as an enumeration record.
struct PendingName {
  std::uint64_t parent;
  const std::uint8_t* name;  // UTF-16LE, `length` units
  std::size_t length;
};

class TableNames {
 public:
  // Reads through `table`, which stays the caller's.
  TableNames(_ntfs_volume* volume, MftReader& table);
  // Reads through a table reader of its own.
  TableNames(_ntfs_volume* volume, std::unique_ptr<MftReader> table);
  ~TableNames();
  TableNames(const TableNames&) = delete;
  TableNames& operator=(const TableNames&) = delete;

  std::uint32_t Names(std::uint64_t record, std::uint64_t& reference, std::uint32_t& attributes);
  const std::vector<PendingName>& Pending() const { return m_names; }
  std::uint64_t Damaged() const { return m_damaged->load(); }
  void Release();

  // The same volume read on a descriptor of its own, for another thread; null when none can be had.
  std::unique_ptr<TableNames> Twin() const;

 private:
  std::uint32_t ListedNames(std::uint64_t reference);
  void Add(std::uint64_t parent, const std::uint8_t* name, std::size_t length);
  void CountDamaged() { m_damaged->fetch_add(1, std::memory_order_relaxed); }

  _ntfs_volume* m_volume;
  std::unique_ptr<MftReader> m_own;
  MftReader& m_table;
  MftRecordInfo m_info;
  std::vector<PendingName> m_names;
  _ntfs_inode* m_inode = nullptr;
  std::shared_ptr<std::atomic<std::uint64_t>> m_damaged;
};

}  // namespace platform::ntfs
