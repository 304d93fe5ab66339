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

TableNames::TableNames(ntfs_volume* volume, MftReader& table) : m_volume(volume), m_table(table) {}

TableNames::TableNames(ntfs_volume* volume, std::unique_ptr<MftReader> table)
    : m_volume(volume), m_own(std::move(table)), m_table(*m_own) {}

TableNames::~TableNames() { Release(); }

std::unique_ptr<TableNames> TableNames::Twin() const {
  std::unique_ptr<MftReader> table = m_table.Twin();
  if (!table) return nullptr;
  return std::make_unique<TableNames>(m_volume, std::move(table));
}

std::uint32_t TableNames::Names(std::uint64_t record, std::uint64_t& reference,
                                std::uint32_t& attributes) {
  m_names.clear();
  if (record < kFirstUserRecord && record != kRootRecord) return 0;
  bool readFailed = false;
  const std::uint8_t* rec = m_table.FixedRecord(record, readFailed);
  if (readFailed)
    return m_table.ReadError() ? static_cast<std::uint32_t>(m_table.ReadError()) : EIO;
  if (!rec || !ParseMftRecord(rec, m_volume->mft_record_size, m_info)) return 0;
  if (!m_info.inUse || m_info.baseRecord != 0) return 0;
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
  if (!m_inode) return 0;  // gone or damaged since: nothing to report, like a free record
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
