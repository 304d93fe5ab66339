#include "platform/common/TableJournal.h"

#include <algorithm>
#include <utility>

namespace platform::ntfs {

namespace {

constexpr std::uint32_t kAttributeSystem = 0x0004;
constexpr std::uint32_t kAttributeReparsePoint = 0x0400;
constexpr std::uint32_t kTypeData = 0x80;
// A chunk read for the files' facts is worth it while it holds at least this many of them.
constexpr std::uint64_t kFilesPerChunk = 4;

// 100 ns units since 1601 to seconds and nanoseconds since 1970.
constexpr std::int64_t kUnitsPerSecond = 10000000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;

}  // namespace

TableJournal::TableJournal(std::unique_ptr<MftReader> table, std::uint64_t clusterSize,
                           std::uint64_t clusters, const SegmentSplit& split, bool helper)
    : m_table(std::move(table)),
      m_names(std::make_unique<TableNames>(*m_table, clusterSize, clusters)),
      m_split(split),
      m_helper(helper) {}

TableJournal::~TableJournal() {
  m_segments.reset();  // joins the helper before the readers go
}

// Nothing is ever written to the volume, so there is no journal to create or wait for.
std::uint32_t TableJournal::QueryJournal(UsnJournalData& out) {
  out = UsnJournalData{};
  return 0;
}

std::uint32_t TableJournal::QueryRootReference(std::uint64_t& reference) {
  bool readFailed = false;
  const std::uint8_t* rec = m_table->FixedRecord(kRootRecord, readFailed);
  if (readFailed) return m_table->ReadError() ? m_table->ReadError() : kErrorReadFault;
  MftRecordInfo info;
  if (!rec || !ParseMftRecord(rec, m_table->RecordSize(), info) || !info.inUse ||
      !info.isDirectory)
    return kErrorReadFault;
  reference = MakeFileReference(kRootRecord, info.sequence);
  return 0;
}

// The table is read in segments, a second thread taking segments ahead of this one, as long as
// the caller goes on where the last request ended (the walk does); any other start number begins
// a new reading from there.
std::uint32_t TableJournal::EnumerateUsnData(const MftEnumData& in, void* buffer,
                                             std::size_t size, std::size_t& returned) {
  returned = 0;
  if (size < 8 + usn::kFixedSize + 2 * 255 + 8) return kErrorInvalidParameter;
  try {
    if (!m_segments || !m_segments->At(in.StartFileReferenceNumber)) {
      m_segments.reset();
      m_segments = std::make_unique<UsnSegments>(*m_names, m_helper ? m_names->Twin() : nullptr,
                                                 in.StartFileReferenceNumber,
                                                 m_table->RecordCount(), m_split);
    }
    const std::uint32_t error = m_segments->Fill(static_cast<std::uint8_t*>(buffer), size, returned);
    // After the end, or a failed read, a request reads afresh.
    if (error) m_segments.reset();
    return error;
  } catch (...) {
    m_segments.reset();
    throw;
  }
}

void TableJournal::FactsOf(const MftRecordInfo& info, FileFacts& out) {
  const auto units = static_cast<std::int64_t>(info.lastDataChange & 0x7FFFFFFFFFFFFFFFull);
  out.size = info.dataSize;
  // Floor division: a time before 1970 keeps its nanoseconds positive.
  out.modifiedSeconds = units / kUnitsPerSecond - kSecondsFrom1601To1970;
  out.modifiedNanoseconds = static_cast<std::int32_t>((units % kUnitsPerSecond) * 100);
}

std::uint32_t TableJournal::QueryFileFacts(std::uint64_t reference, FileFacts& out) {
  out = FileFacts{};
  const std::uint64_t record = reference & kRecordMask;
  if (record < kFirstUserRecord || record >= m_table->RecordCount()) return kErrorNotARegularFile;
  bool readFailed = false;
  const std::uint8_t* rec = m_table->FixedRecord(record, readFailed, FactsChunk(record));
  // A record that cannot be read, is damaged, free, an extension of another or has been reused
  // for another file since the table was read (its sequence number differs) names no file of
  // ours.
  if (!rec || !ParseMftRecord(rec, m_table->RecordSize(), m_facts) || !m_facts.inUse ||
      m_facts.baseRecord != 0 || m_facts.sequence != static_cast<std::uint16_t>(reference >> 48) ||
      !m_facts.hasStandardInformation)
    return kErrorNotARegularFile;
  if (m_facts.isDirectory || (m_facts.fileAttributes & kAttributeReparsePoint))
    return kErrorNotARegularFile;  // a directory, or a link of any kind
  if (m_facts.fileAttributes & kAttributeSystem) return SpecialFacts(reference, m_facts, out);
  if (m_facts.hasAttributeList && !m_facts.hasUnnamedData) {
    m_base.assign(rec, rec + m_table->RecordSize());
    return ListedFacts(reference, m_facts, out);
  }
  FactsOf(m_facts, out);
  return 0;
}

std::uint32_t TableJournal::SpecialFacts(std::uint64_t reference, const MftRecordInfo& info,
                                         FileFacts& out) {
  if (info.hasAttributeList && !info.hasUnnamedData) {
    bool readFailed = false;
    const std::uint8_t* rec = m_table->FixedRecord(reference & kRecordMask, readFailed, 1);
    if (!rec) return kErrorNotARegularFile;
    m_base.assign(rec, rec + m_table->RecordSize());
    return ListedFacts(reference, info, out);
  }
  FactsOf(info, out);
  return 0;
}

std::uint32_t TableJournal::ListedFacts(std::uint64_t reference, const MftRecordInfo& info,
                                        FileFacts& out) {
  // Time from the base's standard information, size from the record the data stream starts in.
  if (m_base.size() != m_table->RecordSize() ||
      !m_names->ListedAttribute(reference, m_base.data(), kTypeData, m_listed))
    return kErrorNotARegularFile;
  FactsOf(info, out);
  out.size = m_listed.hasUnnamedData ? m_listed.dataSize : 0;
  return 0;
}

void TableJournal::ExpectFileFacts(const std::uint64_t* references, std::size_t count) {
  m_expected.clear();
  for (std::size_t i = 0; i < count; ++i) m_expected.push_back(references[i] & kRecordMask);
  m_table->Prefetch(m_expected.data(), m_expected.size());
}

// Files are asked for in table order. Where they lie as close together on average as the reader
// joins records read ahead, a run of records is read at once; where they are sparse, one record
// per read, since a read costs a system call more than the bytes it copies. A device that cannot
// read the next files ahead together (Windows) pays a whole call for every read: there a chunk
// of the table is read at once while it holds a few of the files to come, and copying the
// records between them costs less than a call per file.
std::size_t TableJournal::FactsChunk(std::uint64_t record) {
  const std::uint64_t gap = record > m_lastFact ? record - m_lastFact : kChunkRecords;
  m_lastFact = record;
  m_gapAverage = (3 * m_gapAverage + std::min<std::uint64_t>(gap, kChunkRecords)) / 4;
  if (m_gapAverage <= MftReader::kJoinGap) return MftReader::kPieceRecords;
  if (!m_table->ReadsAhead() && m_gapAverage <= kChunkRecords / kFilesPerChunk) return kChunkRecords;
  return 1;
}

std::uint32_t FindRawTable(NtfsDevice& device, RawTable& out) {
  out = RawTable{};
  std::vector<std::uint8_t> boot(kBootSectorSize);
  if (const std::uint32_t error = device.Read(boot.data(), boot.size(), 0)) return error;
  if (!ParseBootSector(boot.data(), boot.size(), out.boot)) return kErrorUnrecognizedVolume;
  std::vector<std::uint8_t> first(out.boot.recordSize);
  if (const std::uint32_t error = device.Read(first.data(), first.size(),
                                              out.boot.mftCluster * out.boot.clusterSize))
    return error;
  // $MFT's own extension records (a table in very many pieces) are read through the runs found
  // before them, whole, from one run.
  const std::size_t recordSize = out.boot.recordSize;
  auto readRecord = [&device, recordSize](std::uint64_t number, const std::vector<TableExtent>& known,
                                          std::vector<std::uint8_t>& bytes) {
    if (number > (~std::uint64_t{0} >> 17)) return false;
    const std::uint64_t at = number * recordSize;
    for (const TableExtent& e : known) {
      if (at < e.tableOffset || at - e.tableOffset >= e.length) continue;
      if (e.length - (at - e.tableOffset) < recordSize) return false;
      bytes.resize(recordSize);
      return device.Read(bytes.data(), recordSize, e.deviceOffset + (at - e.tableOffset)) == 0 &&
             ApplyFixups(bytes.data(), recordSize);
    }
    return false;
  };
  if (!ApplyFixups(first.data(), first.size()) ||
      !TableExtentsOfRecordZero(first.data(), out.boot, out.extents, out.recordCount, readRecord))
    return kErrorUnrecognizedVolume;
  return 0;
}

std::unique_ptr<TableJournal> OpenRawTable(std::unique_ptr<NtfsDevice> device,
                                           std::uint32_t& error, RawTable* found) {
  RawTable table;
  error = FindRawTable(*device, table);
  if (error) return nullptr;
  if (found) *found = table;
  auto reader = std::make_unique<MftReader>(std::move(device), table.extents,
                                            table.boot.recordSize, table.recordCount,
                                            kChunkRecords);
  return std::make_unique<TableJournal>(std::move(reader), table.boot.clusterSize,
                                        table.boot.Clusters(), SegmentSplit{}, true);
}

}  // namespace platform::ntfs
