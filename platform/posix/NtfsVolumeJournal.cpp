// The volume-journal device over libntfs-3g: reads the file table of an NTFS volume read-only
// and presents it the way the change journal's enumeration does.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/VolumeJournal.h"
#include "platform/posix/MftReader.h"
#include "platform/posix/MftRecord.h"
#include "platform/posix/NtfsVolumeJournal.h"
#include "platform/posix/TableNames.h"
#include "platform/posix/UsnSegments.h"
#include "platform/posix/VolumeIdentity.h"

#include "platform/posix/LibNtfs.h"  // last: it defines min and max

namespace platform {

const std::uint32_t kErrorHandleEof = ENODATA;
const std::uint32_t kErrorNotADirectory = ENOTDIR;
const std::uint32_t kErrorOpenFailed = EIO;
const std::uint32_t kErrorNotARegularFile = ENOENT;
const std::uint32_t kErrorNotSupported = ENOSYS;
const std::uint32_t kErrorNotTheMountedVolume = EMEDIUMTYPE;

namespace {

// libntfs-3g promises nothing about threads: two drives scanned at once must not run its calls
// at the same time, so every call into the library, on any volume, is made under one lock
// (ntfs::LibraryLock). The calls are short (one file's record), so two volumes take turns often;
// the table itself is read from the device without the library (MftReader), so it needs no lock.
using ntfs::kFirstUserRecord;
using ntfs::kRecordMask;
using ntfs::kRootRecord;
constexpr std::size_t kChunkRecords = 256;    // records read from the table per device read

class NtfsVolumeJournal final : public IVolumeJournal {
 public:
  NtfsVolumeJournal(ntfs_volume* vol, std::uint64_t recordCount,
                    std::unique_ptr<ntfs::MftReader> table, const ntfs::SegmentSplit& split,
                    bool helper)
      : vol_(vol), recordSize_(vol->mft_record_size), recordCount_(recordCount),
        table_(std::move(table)), names_(std::make_unique<ntfs::TableNames>(vol, *table_)),
        split_(split), helper_(helper) {}
  ~NtfsVolumeJournal() override {
    segments_.reset();  // joins the helper
    names_.reset();
    std::lock_guard<std::mutex> lock(ntfs::LibraryLock());
    ntfs_umount(vol_, FALSE);
  }

  // Nothing is ever written to the volume, so there is no journal to create or wait for: the
  // enumeration below does not depend on one.
  std::uint32_t QueryJournal(UsnJournalData& out) override {
    out = UsnJournalData{};
    return 0;
  }
  std::uint32_t CreateJournal(const CreateUsnJournalData&) override { return 0; }
  std::uint32_t DeleteJournal(const DeleteUsnJournalData&) override { return 0; }

  std::uint32_t QueryRootReference(std::uint64_t& reference) override {
    bool readFailed = false;
    const std::uint8_t* rec = table_->FixedRecord(kRootRecord, readFailed);
    if (readFailed) return LastReadError();
    ntfs::MftRecordInfo info;
    if (!rec || !ntfs::ParseMftRecord(rec, recordSize_, info) || !info.inUse || !info.isDirectory)
      return EIO;
    reference = MakeFileReference(kRootRecord, info.sequence);
    return 0;
  }

  // The table is read in segments, a second thread taking segments ahead of this one, as long as
  // the caller goes on where the last request ended (the walk does); any other start number
  // begins a new reading from there.
  std::uint32_t EnumerateUsnData(const MftEnumData& in, void* buffer, std::size_t size,
                                 std::size_t& returned) override {
    returned = 0;
    if (size < 8 + usn::kFixedSize + 2 * 255 + 8) return EINVAL;
    try {
      if (!segments_ || !segments_->At(in.StartFileReferenceNumber)) {
        segments_.reset();
        segments_ = std::make_unique<ntfs::UsnSegments>(
            *names_, helper_ ? names_->Twin() : nullptr, in.StartFileReferenceNumber,
            recordCount_, split_);
      }
      const std::uint32_t error =
          segments_->Fill(static_cast<std::uint8_t*>(buffer), size, returned);
      // After the end, or a failed read, a request reads afresh.
      if (error) segments_.reset();
      return error;
    } catch (...) {
      segments_.reset();
      throw;
    }
  }

  // What the mounted driver would show as st_size and st_mtime, for what it would show as a
  // regular file; the same rules decide what counts as one. The record is read from the table
  // like the enumeration's, without the library; only a file whose attributes spill into other
  // records, or a system file (which may be a special file), is left to the library.
  std::uint32_t QueryFileFacts(std::uint64_t reference, FileFacts& out) override {
    out = FileFacts{};
    const std::uint64_t record = reference & kRecordMask;
    if (record < kFirstUserRecord || record >= recordCount_) return kErrorNotARegularFile;
    bool readFailed = false;
    const std::uint8_t* rec = table_->FixedRecord(record, readFailed, FactsChunk(record));
    // A record that cannot be read, is damaged, free, an extension of another or has been
    // reused for another file since the table was read (its sequence number differs) names no
    // file of ours, as for the library.
    if (!rec || !ntfs::ParseMftRecord(rec, recordSize_, facts_) || !facts_.inUse ||
        facts_.baseRecord != 0 || facts_.sequence != static_cast<std::uint16_t>(reference >> 48) ||
        !facts_.hasStandardInformation)
      return kErrorNotARegularFile;
    if (facts_.isDirectory || (facts_.fileAttributes & le32_to_cpu(FILE_ATTR_REPARSE_POINT)))
      return kErrorNotARegularFile;  // a directory, or a link of any kind
    if (facts_.hasAttributeList || (facts_.fileAttributes & le32_to_cpu(FILE_ATTR_SYSTEM)) ||
        !facts_.hasUnnamedData)
      return LibraryFileFacts(reference, out);
    const struct timespec modified = ntfs2timespec(cpu_to_sle64(static_cast<s64>(facts_.lastDataChange)));
    out.size = facts_.dataSize;
    out.modifiedSeconds = modified.tv_sec;
    out.modifiedNanoseconds = static_cast<std::int32_t>(modified.tv_nsec);
    return 0;
  }

  std::uint64_t DamagedRecords() const override { return names_->Damaged(); }

  void ExpectFileFacts(const std::uint64_t* references, std::size_t count) override {
    expected_.clear();
    for (std::size_t i = 0; i < count; ++i) expected_.push_back(references[i] & kRecordMask);
    table_->Prefetch(expected_.data(), expected_.size());
  }

 private:
  std::uint32_t LibraryFileFacts(std::uint64_t reference, FileFacts& out) {
    std::lock_guard<std::mutex> lock(ntfs::LibraryLock());
    // The library refuses a record whose sequence number differs from the reference's: the file
    // was deleted and the record reused since the table was read.
    ntfs_inode* ni = ntfs_inode_open(vol_, reference);
    if (!ni) return errno == ENOMEM ? ENOMEM : kErrorNotARegularFile;
    std::uint32_t result = 0;
    if (le16_to_cpu(ni->mrec->sequence_number) != static_cast<std::uint16_t>(reference >> 48) ||
        (ni->mrec->flags & MFT_RECORD_IS_DIRECTORY) || (ni->flags & FILE_ATTR_REPARSE_POINT) ||
        IsSpecialFile(ni)) {
      result = kErrorNotARegularFile;  // a link of any kind, a directory, a device, pipe, socket
    } else {
      const struct timespec modified = ntfs2timespec(ni->last_data_change_time);
      out.size = ni->data_size;
      out.modifiedSeconds = modified.tv_sec;
      out.modifiedNanoseconds = static_cast<std::int32_t>(modified.tv_nsec);
    }
    ntfs_inode_close(ni);
    return result;
  }

  // Files are asked for in table order. Where they lie as close together on average as the reader
  // joins records read ahead, a run of records is read at once; where they are sparse, one record
  // per read, since a read costs a system call more than the bytes it copies.
  std::size_t FactsChunk(std::uint64_t record) {
    const std::uint64_t gap = record > lastFact_ ? record - lastFact_ : kChunkRecords;
    lastFact_ = record;
    gapAverage_ = (3 * gapAverage_ + std::min<std::uint64_t>(gap, kChunkRecords)) / 4;
    return gapAverage_ <= ntfs::MftReader::kJoinGap ? ntfs::MftReader::kPieceRecords : 1;
  }

  // The driver's own form of symbolic links, devices, pipes and sockets on a volume (as Interix
  // wrote them): a system file whose data is empty (a pipe), one byte long (a socket), or starts
  // with a type tag. A hidden system file of no or one byte is a regular file to the driver.
  static bool IsSpecialFile(ntfs_inode* ni) {
    if (!(ni->flags & FILE_ATTR_SYSTEM)) return false;
    if (ni->data_size <= 1) return !(ni->flags & FILE_ATTR_HIDDEN);
    if (ni->data_size <= static_cast<s64>(sizeof(INTX_FILE_TYPES)) ||
        ni->data_size > static_cast<s64>(sizeof(INTX_FILE_TYPES) + sizeof(ntfschar) * PATH_MAX))
      return false;
    ntfs_attr* na = ntfs_attr_open(ni, AT_DATA, AT_UNNAMED, 0);
    if (!na) return false;
    le64 magic = 0;
    const bool read = ntfs_attr_pread(na, 0, sizeof magic, &magic) == static_cast<s64>(sizeof magic);
    ntfs_attr_close(na);
    if (!read) return false;
    const s64 deviceSize = static_cast<s64>(offsetof(INTX_FILE, device_end));
    return magic == INTX_SYMBOLIC_LINK ||
           ((magic == INTX_BLOCK_DEVICE || magic == INTX_CHARACTER_DEVICE) &&
            ni->data_size == deviceSize);
  }

  std::uint32_t LastReadError() const {
    return table_->ReadError() ? static_cast<std::uint32_t>(table_->ReadError()) : EIO;
  }

  ntfs_volume* vol_;
  const std::size_t recordSize_;
  const std::uint64_t recordCount_;
  std::unique_ptr<ntfs::MftReader> table_;
  std::unique_ptr<ntfs::TableNames> names_;
  const ntfs::SegmentSplit split_;
  const bool helper_;
  std::unique_ptr<ntfs::UsnSegments> segments_;
  ntfs::MftRecordInfo facts_;
  std::uint64_t lastFact_ = 0;
  std::uint64_t gapAverage_ = kChunkRecords;
  std::vector<std::uint64_t> expected_;

 public:
  NtfsVolumeJournal(const NtfsVolumeJournal&) = delete;
  NtfsVolumeJournal& operator=(const NtfsVolumeJournal&) = delete;
};

// Where the table's runs lie on the device. A table with a hole in it is damage.
bool TableExtents(ntfs_volume* vol, std::vector<ntfs::TableExtent>& extents) {
  if (ntfs_attr_map_whole_runlist(vol->mft_na) != 0 || !vol->mft_na->rl) return false;
  const unsigned shift = vol->cluster_size_bits;
  for (const runlist_element* run = vol->mft_na->rl; run->length > 0; ++run) {
    if (run->lcn < 0 || run->vcn < 0) return false;
    extents.push_back({static_cast<std::uint64_t>(run->vcn) << shift,
                       static_cast<std::uint64_t>(run->lcn) << shift,
                       static_cast<std::uint64_t>(run->length) << shift});
  }
  return !extents.empty();
}

// The source is opened once, and everything reads that one file: the library through the
// descriptor's own name in /proc (which names the file opened, whatever the source's name names
// by then), the table reader through the descriptor. So the file that a mounted drive's check
// looked at is the file that is read.
std::unique_ptr<IVolumeJournal> OpenVolume(const std::string& source, const Drive* drive,
                                           std::uint32_t& error, std::wstring* why,
                                           const ntfs::SegmentSplit& split, bool helper) {
  error = 0;
  if (why) why->clear();
  // The library would print its complaints about a volume it cannot read on standard error.
  static const bool quiet = [] {
    ntfs_log_set_handler(ntfs_log_handler_null);
    return true;
  }();
  (void)quiet;
  // Read-only, and never blocking on a FIFO or a device that is no disk: only a block device or
  // a regular file is read at all.
  const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = errno ? static_cast<std::uint32_t>(errno) : EIO;
    return nullptr;
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !(S_ISBLK(opened.st_mode) || S_ISREG(opened.st_mode))) {
    ::close(fd);
    error = ENOTBLK;
    return nullptr;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  std::unique_lock<std::mutex> lock(ntfs::LibraryLock());
  errno = 0;
  ntfs_volume* vol = ntfs_mount(self.c_str(), NTFS_MNT_RDONLY | NTFS_MNT_FORENSIC);
  if (!vol) {
    error = errno ? static_cast<std::uint32_t>(errno) : EIO;
    ::close(fd);
    return nullptr;
  }
  std::vector<ntfs::TableExtent> extents;
  if (vol->mft_record_size == 0 || vol->mft_record_size % 512 != 0 || !vol->mft_na ||
      !TableExtents(vol, extents)) {
    ntfs_umount(vol, FALSE);
    ::close(fd);
    error = EIO;
    return nullptr;
  }
  const std::uint64_t recordCount =
      static_cast<std::uint64_t>(vol->mft_na->initialized_size) / vol->mft_record_size;
  lock.unlock();
  auto table = std::make_unique<ntfs::MftReader>(fd, std::move(extents), vol->mft_record_size,
                                                 recordCount, kChunkRecords);
  if (drive) {
    std::wstring differs;
    {
      ntfs::TableNames names(vol, *table);
      differs = ntfs::NotTheMountedVolume(*drive, opened, vol, names);
    }
    if (!differs.empty()) {
      table.reset();
      lock.lock();
      ntfs_umount(vol, FALSE);
      error = kErrorNotTheMountedVolume;
      if (why) *why = std::move(differs);
      return nullptr;
    }
  }
  return std::make_unique<NtfsVolumeJournal>(vol, recordCount, std::move(table), split, helper);
}

}  // namespace

std::unique_ptr<IVolumeJournal> OpenNtfsVolumeJournal(const std::string& source,
                                                      std::uint32_t& error) {
  return OpenVolume(source, nullptr, error, nullptr, ntfs::SegmentSplit{}, true);
}

std::unique_ptr<IVolumeJournal> OpenNtfsVolumeJournal(const std::string& source,
                                                      std::uint32_t& error,
                                                      const ntfs::SegmentSplit& split,
                                                      bool helper) {
  return OpenVolume(source, nullptr, error, nullptr, split, helper);
}

std::unique_ptr<IVolumeJournal> OpenMountedNtfsVolumeJournal(const Drive& drive,
                                                             std::uint32_t& error,
                                                             std::wstring& why) {
  return OpenVolume(drive.source, &drive, error, &why, ntfs::SegmentSplit{}, true);
}

}  // namespace platform
