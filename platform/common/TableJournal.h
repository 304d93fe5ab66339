#pragma once
// The volume-journal device over an NTFS file table read raw: the table's records presented the
// way the change journal's enumeration presents them, with every file's size and time read from
// its record. The same on every system; only how the volume is opened and read differs.
//
// Contract
//   - The journal query answers "active" and nothing is ever written to the volume: the
//     enumeration below does not depend on a journal.
//   - EnumerateUsnData hands out one record per long name of every file and directory in use (as
//     TableNames gives them), the table read in segments (UsnSegments); QueryRootReference is
//     record 5 with its sequence number.
//   - QueryFileFacts reads the file's record: a regular file is one in use, no extension, of the
//     reference's sequence number, neither a directory nor a reparse point. Size and time come
//     from its unnamed data stream and standard information; a file whose data starts in an
//     extension record (ListedFacts), or one a system shows in a way of its own (SpecialFacts,
//     for a system file), is asked of the hooks, which a system's device may replace.
//   - OpenRawTable finds the table from the volume's first bytes alone (the boot sector, then
//     $MFT's first record and its data runs) and reads it through `device`. Fails with
//     kErrorUnrecognizedVolume where the bytes are no NTFS volume this code can read, or the
//     device's read error.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/VolumeJournal.h"
#include "platform/common/MftReader.h"
#include "platform/common/MftRecord.h"
#include "platform/common/NtfsDevice.h"
#include "platform/common/NtfsLayout.h"
#include "platform/common/TableNames.h"
#include "platform/common/UsnSegments.h"

namespace platform::ntfs {

// Records read from the table per device read.
inline constexpr std::size_t kChunkRecords = 256;

class TableJournal : public IVolumeJournal {
 public:
  TableJournal(std::unique_ptr<MftReader> table, std::uint64_t clusterSize,
               std::uint64_t clusters, const SegmentSplit& split, bool helper);
  ~TableJournal() override;
  TableJournal(const TableJournal&) = delete;
  TableJournal& operator=(const TableJournal&) = delete;

  std::uint32_t QueryJournal(UsnJournalData& out) override;
  std::uint32_t CreateJournal(const CreateUsnJournalData&) override { return 0; }
  std::uint32_t DeleteJournal(const DeleteUsnJournalData&) override { return 0; }
  std::uint32_t QueryRootReference(std::uint64_t& reference) override;
  std::uint32_t EnumerateUsnData(const MftEnumData& in, void* buffer, std::size_t size,
                                 std::size_t& returned) override;
  std::uint32_t QueryFileFacts(std::uint64_t reference, FileFacts& out) override;
  std::uint64_t DamagedRecords() const override { return m_names->Damaged(); }
  void ExpectFileFacts(const std::uint64_t* references, std::size_t count) override;

  MftReader& Table() { return *m_table; }
  TableNames& Names() { return *m_names; }

 protected:
  // A system file: Windows shows it as the regular file it is.
  virtual std::uint32_t SpecialFacts(std::uint64_t reference, const MftRecordInfo& info,
                                     FileFacts& out);
  // A file with an attribute list: its data stream may start in an extension record.
  virtual std::uint32_t ListedFacts(std::uint64_t reference, const MftRecordInfo& info,
                                    FileFacts& out);
  // Size and time from `info` as they are.
  static void FactsOf(const MftRecordInfo& info, FileFacts& out);

 private:
  std::size_t FactsChunk(std::uint64_t record);

  std::unique_ptr<MftReader> m_table;
  std::unique_ptr<TableNames> m_names;
  const SegmentSplit m_split;
  const bool m_helper;
  std::unique_ptr<UsnSegments> m_segments;
  MftRecordInfo m_facts;
  MftRecordInfo m_listed;
  std::vector<std::uint8_t> m_base;  // a listed file's base record, copied
  std::uint64_t m_lastFact = 0;
  std::uint64_t m_gapAverage = kChunkRecords;
  std::vector<std::uint64_t> m_expected;
};

// The boot sector read and checked, and $MFT's extents from its first record.
struct RawTable {
  BootSector boot;
  std::vector<TableExtent> extents;
  std::uint64_t recordCount = 0;
};
std::uint32_t FindRawTable(NtfsDevice& device, RawTable& out);

std::unique_ptr<TableJournal> OpenRawTable(std::unique_ptr<NtfsDevice> device,
                                           std::uint32_t& error, RawTable* found = nullptr);

}  // namespace platform::ntfs
