#include "platform/posix/TableNames.h"

#include <cerrno>
#include <utility>

#include "platform/VolumeJournal.h"

#include "platform/posix/LibNtfs.h"  // last: it defines min and max

namespace platform::ntfs {

std::mutex& LibraryLock() {
  static std::mutex lock;
  return lock;
}

TableNames::TableNames(ntfs_volume* volume, MftReader& table)
    : m_volume(volume), m_table(table), m_damaged(std::make_shared<std::atomic<std::uint64_t>>(0)) {}

TableNames::TableNames(ntfs_volume* volume, std::unique_ptr<MftReader> table)
    : m_volume(volume), m_own(std::move(table)), m_table(*m_own),
      m_damaged(std::make_shared<std::atomic<std::uint64_t>>(0)) {}

TableNames::~TableNames() { Release(); }

std::unique_ptr<TableNames> TableNames::Twin() const {
  std::unique_ptr<MftReader> table = m_table.Twin();
  if (!table) return nullptr;
  auto twin = std::make_unique<TableNames>(m_volume, std::move(table));
  twin->m_damaged = m_damaged;  // one count for the volume, whichever thread read the record
  return twin;
}

std::uint32_t TableNames::Names(std::uint64_t record, std::uint64_t& reference,
                                std::uint32_t& attributes) {
  m_names.clear();
  if (record < kFirstUserRecord && record != kRootRecord) return 0;
  bool readFailed = false;
  const std::uint8_t* rec = m_table.FixedRecord(record, readFailed);
  if (readFailed)
    return m_table.ReadError() ? static_cast<std::uint32_t>(m_table.ReadError()) : EIO;
  if (!rec) return 0;  // torn or never written: the driver cannot read it either
  if (!ParseMftRecord(rec, m_volume->mft_record_size, m_info)) {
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
    if (!b || !ParseMftRecord(b, m_volume->mft_record_size, m_info) || !m_info.inUse ||
        m_info.baseRecord != 0 || !m_info.hasAttributeList ||
        m_info.sequence != static_cast<std::uint16_t>(base >> 48))
      CountDamaged();
    return 0;
  }
  // Every file has its standard information: without it no size or time can be told.
  if (!m_info.hasStandardInformation) CountDamaged();
  reference = MakeFileReference(record, m_info.sequence);
  attributes = m_info.fileAttributes & ~kFileAttributeDirectory;
  if (m_info.isDirectory) attributes |= kFileAttributeDirectory;
  if (m_info.hasAttributeList) return ListedNames(reference);
  for (const MftFileName& n : m_info.names) Add(n.parent, rec + n.offset, n.length);
  return 0;
}

void TableNames::Release() {
  if (!m_inode) return;
  std::lock_guard<std::mutex> lock(LibraryLock());
  ntfs_inode_close(m_inode);
  m_inode = nullptr;
}

// A file whose attributes spill into extension records: let the library gather its names. The
// inode is given back as soon as the names have been copied (Release): the library loses track
// of an inode with extension records that is opened a second time meanwhile.
std::uint32_t TableNames::ListedNames(std::uint64_t reference) {
  std::lock_guard<std::mutex> lock(LibraryLock());
  if (m_inode) ntfs_inode_close(m_inode);
  m_inode = ntfs_inode_open(m_volume, reference);
  if (!m_inode) {
    CountDamaged();  // in use, and its names cannot be gathered
    return 0;
  }
  ntfs_attr_search_ctx* ctx = ntfs_attr_get_search_ctx(m_inode, nullptr);
  if (!ctx) return ENOMEM;
  while (!ntfs_attr_lookup(AT_FILE_NAME, AT_UNNAMED, 0, CASE_SENSITIVE, 0, nullptr, 0, ctx)) {
    const ATTR_RECORD* a = ctx->attr;
    if (a->non_resident) continue;
    const std::uint32_t valueLength = le32_to_cpu(a->value_length);
    if (valueLength < sizeof(FILE_NAME_ATTR)) continue;
    const auto* fn = reinterpret_cast<const FILE_NAME_ATTR*>(
        reinterpret_cast<const std::uint8_t*>(a) + le16_to_cpu(a->value_offset));
    if (sizeof(FILE_NAME_ATTR) + 2 * std::size_t{fn->file_name_length} > valueLength) continue;
    if (fn->file_name_type == FILE_NAME_DOS || fn->file_name_length == 0) continue;
    // The search context's records stay valid until the inode is closed.
    Add(le64_to_cpu(fn->parent_directory), reinterpret_cast<const std::uint8_t*>(fn->file_name),
        fn->file_name_length);
  }
  ntfs_attr_put_search_ctx(ctx);
  return 0;
}

void TableNames::Add(std::uint64_t parent, const std::uint8_t* name, std::size_t length) {
  // Below $Extend live the journal, quota, object id and reparse tables of the file system.
  if ((parent & kRecordMask) == kExtendRecord) return;
  m_names.push_back({parent, name, length});
}

}  // namespace platform::ntfs
