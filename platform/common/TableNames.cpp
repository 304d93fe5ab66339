#include "platform/common/TableNames.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/VolumeJournal.h"

namespace platform::ntfs {

namespace {

constexpr std::uint32_t kTypeAttributeList = 0x20;
constexpr std::uint32_t kTypeFileName = 0x30;
// An attribute list holds a few entries per extension record; a file with more than this is
// damage (the system caps the list near 256 KiB).
constexpr std::int64_t kLargestList = 1 << 20;

}  // namespace

TableNames::TableNames(MftReader& table, std::uint64_t clusterSize, std::uint64_t clusters)
    : m_table(table), m_clusterSize(clusterSize), m_clusters(clusters),
      m_damaged(std::make_shared<std::atomic<std::uint64_t>>(0)) {}

TableNames::TableNames(std::unique_ptr<MftReader> table, std::uint64_t clusterSize,
                       std::uint64_t clusters)
    : m_own(std::move(table)), m_table(*m_own), m_clusterSize(clusterSize), m_clusters(clusters),
      m_damaged(std::make_shared<std::atomic<std::uint64_t>>(0)) {}

std::unique_ptr<TableNames> TableNames::Twin() const {
  std::unique_ptr<MftReader> table = m_table.Twin();
  if (!table) return nullptr;
  auto twin = std::make_unique<TableNames>(std::move(table), m_clusterSize, m_clusters);
  twin->m_damaged = m_damaged;  // one count for the volume, whichever thread read the record
  return twin;
}

std::uint32_t TableNames::Names(std::uint64_t record, std::uint64_t& reference,
                                std::uint32_t& attributes) {
  m_names.clear();
  if (record < kFirstUserRecord && record != kRootRecord) return 0;
  bool readFailed = false;
  const std::size_t size = m_table.RecordSize();
  const std::uint8_t* rec = m_table.FixedRecord(record, readFailed);
  if (readFailed) return m_table.ReadError() ? m_table.ReadError() : kErrorReadFault;
  if (!rec) return 0;  // torn or never written: the driver cannot read it either
  if (!ParseMftRecord(rec, size, m_info)) {
    if (m_info.inUse) CountDamaged();
    return 0;
  }
  if (!m_info.inUse) return 0;
  if (m_info.baseRecord != 0) {
    // Names in an extension record are gathered with its base's; one whose base does not list
    // it (free, reused, itself an extension) belongs to no file: the base pointer is damaged.
    const std::uint64_t base = m_info.baseRecord;
    bool baseReadFailed = false;
    const std::uint8_t* b = m_table.FixedRecord(base & kRecordMask, baseReadFailed);
    if (!b || !ParseMftRecord(b, size, m_info) || !m_info.inUse || m_info.baseRecord != 0 ||
        !m_info.hasAttributeList || m_info.sequence != static_cast<std::uint16_t>(base >> 48))
      CountDamaged();
    return 0;
  }
  // Every file has its standard information: without it no size or time can be told.
  if (!m_info.hasStandardInformation) CountDamaged();
  reference = MakeFileReference(record, m_info.sequence);
  attributes = m_info.fileAttributes & ~kFileAttributeDirectory;
  if (m_info.isDirectory) attributes |= kFileAttributeDirectory;
  if (m_info.hasAttributeList) return ListedNames(reference, rec);
  for (const MftFileName& n : m_info.names) Add(n.parent, rec + n.offset, n.length);
  return 0;
}

bool TableNames::ReadList(const std::uint8_t* base) {
  const std::size_t size = m_table.RecordSize();
  Attribute list;
  if (!FindAttribute(base, size, kTypeAttributeList, list)) return false;
  if (list.resident) {
    m_listBytes.assign(base + list.valueOffset, base + list.valueOffset + list.valueLength);
  } else {
    // A long list lies in clusters of its own, outside the table.
    if (list.lowestVcn != 0 || list.dataSize < 0 || list.dataSize > kLargestList ||
        !DecodeRuns(base + list.pairsOffset, list.pairsLength, 0, m_clusters, m_runs))
      return false;
    m_listBytes.resize(static_cast<std::size_t>(list.dataSize));
    std::size_t done = 0;
    for (const Run& r : m_runs) {
      if (done == m_listBytes.size()) break;
      if (r.lcn == Run::kSparse) return false;
      const std::uint64_t bytes = r.length * m_clusterSize;
      const std::size_t take =
          static_cast<std::size_t>(std::min<std::uint64_t>(bytes, m_listBytes.size() - done));
      if (m_table.ReadDevice(m_listBytes.data() + done, take,
                             static_cast<std::uint64_t>(r.lcn) * m_clusterSize) != 0)
        return false;
      done += take;
    }
    if (done != m_listBytes.size()) return false;
  }
  return ParseAttributeList(m_listBytes.data(), m_listBytes.size(), m_list);
}

// A file whose attributes spill into extension records: its names are gathered from every record
// its attribute list names for $FILE_NAME, in the list's order. They are copied, since reading an
// extension record may move the reader's chunk away from the records read before.
std::uint32_t TableNames::ListedNames(std::uint64_t reference, const std::uint8_t* base) {
  struct Copied {
    std::uint64_t parent;
    std::size_t at;
    std::size_t length;
  };
  std::vector<Copied> copied;
  m_copied.clear();
  auto copy = [&](const std::uint8_t* rec, const MftRecordInfo& info) {
    for (const MftFileName& n : info.names) {
      copied.push_back({n.parent, m_copied.size(), n.length});
      m_copied.insert(m_copied.end(), rec + n.offset, rec + n.offset + 2 * std::size_t{n.length});
    }
  };
  copy(base, m_info);
  if (!ReadList(base)) {
    CountDamaged();  // in use, and its names cannot be gathered
    return 0;
  }
  std::vector<std::uint64_t> segments;
  for (const ListEntry& e : m_list) {
    if (e.type != kTypeFileName || (e.segment & kRecordMask) == (reference & kRecordMask)) continue;
    if (std::find(segments.begin(), segments.end(), e.segment) == segments.end())
      segments.push_back(e.segment);
  }
  for (const std::uint64_t segment : segments) {
    bool readFailed = false;
    const std::uint8_t* rec = m_table.FixedRecord(segment & kRecordMask, readFailed);
    if (readFailed) return m_table.ReadError() ? m_table.ReadError() : kErrorReadFault;
    // The record must be this file's extension, as the list names it.
    if (!rec || !ParseMftRecord(rec, m_table.RecordSize(), m_extension) || !m_extension.inUse ||
        m_extension.baseRecord != reference ||
        m_extension.sequence != static_cast<std::uint16_t>(segment >> 48)) {
      CountDamaged();
      return 0;
    }
    copy(rec, m_extension);
  }
  for (const Copied& c : copied) Add(c.parent, m_copied.data() + c.at, c.length);
  return 0;
}

bool TableNames::ListedAttribute(std::uint64_t reference, const std::uint8_t* base,
                                 std::uint32_t type, MftRecordInfo& info) {
  if (!ReadList(base)) return false;
  std::uint64_t segment = 0;
  bool found = false;
  for (const ListEntry& e : m_list) {
    if (e.type == type && e.nameLength == 0 && e.lowestVcn == 0) {
      segment = e.segment;
      found = true;
      break;
    }
  }
  if (!found) return false;
  bool readFailed = false;
  const std::uint8_t* rec = m_table.FixedRecord(segment & kRecordMask, readFailed);
  if (!rec || !ParseMftRecord(rec, m_table.RecordSize(), info) || !info.inUse ||
      info.sequence != static_cast<std::uint16_t>(segment >> 48))
    return false;
  // The base itself, or an extension of it.
  return (segment & kRecordMask) == (reference & kRecordMask) ? info.baseRecord == 0
                                                               : info.baseRecord == reference;
}

void TableNames::Add(std::uint64_t parent, const std::uint8_t* name, std::size_t length) {
  // Below $Extend live the journal, quota, object id and reparse tables of the file system.
  if ((parent & kRecordMask) == kExtendRecord) return;
  m_names.push_back({parent, name, length});
}

}  // namespace platform::ntfs
