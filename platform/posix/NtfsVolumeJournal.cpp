// The volume-journal device over libntfs-3g: reads the file table of an NTFS volume read-only
// and presents it the way the change journal's enumeration does.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/VolumeJournal.h"
#include "platform/common/MftReader.h"
#include "platform/common/MftRecord.h"
#include "platform/common/TableJournal.h"
#include "platform/common/TableNames.h"
#include "platform/common/UsnSegments.h"
#include "platform/posix/NtfsDevice.h"
#include "platform/posix/NtfsVolumeJournal.h"
#include "platform/posix/VolumeIdentity.h"

#include "platform/posix/LibNtfs.h"  // last: it defines min and max

namespace platform {

const std::uint32_t kErrorHandleEof = ENODATA;
const std::uint32_t kErrorNotADirectory = ENOTDIR;
const std::uint32_t kErrorOpenFailed = EIO;
const std::uint32_t kErrorNotARegularFile = ENOENT;
const std::uint32_t kErrorNotSupported = ENOSYS;
const std::uint32_t kErrorNotTheMountedVolume = EMEDIUMTYPE;
const std::uint32_t kErrorReadFault = EIO;
const std::uint32_t kErrorUnrecognizedVolume = EINVAL;
const std::uint32_t kErrorInvalidParameter = EINVAL;

namespace {

// libntfs-3g promises nothing about threads: two drives scanned at once must not run its calls
// at the same time, so every call into the library, on any volume, is made under one lock. The
// library maps $MFT's runs when the volume is opened and answers for the few files the mounted
// driver shows in a way of its own; the table itself is read from the device without it
// (TableJournal), so it needs no lock.
std::mutex& LibraryLock() {
  static std::mutex lock;
  return lock;
}

class NtfsVolumeJournal final : public ntfs::TableJournal {
 public:
  NtfsVolumeJournal(ntfs_volume* vol, std::unique_ptr<ntfs::MftReader> table,
                    const ntfs::SegmentSplit& split, bool helper)
      : TableJournal(std::move(table), vol->cluster_size,
                     static_cast<std::uint64_t>(vol->nr_clusters), split, helper),
        vol_(vol) {}
  ~NtfsVolumeJournal() override {
    std::lock_guard<std::mutex> lock(LibraryLock());
    ntfs_umount(vol_, FALSE);
  }

 protected:
  // What the mounted driver would show as st_size and st_mtime, for what it would show as a
  // regular file; the same rules decide what counts as one. A system file may be one of the
  // driver's special files, and a file whose attributes spill into other records is gathered by
  // the library as the driver gathers it.
  std::uint32_t SpecialFacts(std::uint64_t reference, const ntfs::MftRecordInfo&,
                             FileFacts& out) override {
    return LibraryFileFacts(reference, out);
  }
  std::uint32_t ListedFacts(std::uint64_t reference, const ntfs::MftRecordInfo&,
                            FileFacts& out) override {
    return LibraryFileFacts(reference, out);
  }

 private:
  std::uint32_t LibraryFileFacts(std::uint64_t reference, FileFacts& out) {
    std::lock_guard<std::mutex> lock(LibraryLock());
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

  ntfs_volume* vol_;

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
  std::unique_lock<std::mutex> lock(LibraryLock());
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
  auto table = std::make_unique<ntfs::MftReader>(ntfs::DeviceOnDescriptor(fd), std::move(extents),
                                                 vol->mft_record_size, recordCount,
                                                 ntfs::kChunkRecords);
  if (drive) {
    std::wstring differs;
    {
      const std::uint64_t clusters = static_cast<std::uint64_t>(vol->nr_clusters);
      ntfs::TableNames names(*table, vol->cluster_size, clusters);
      differs = ntfs::NotTheMountedVolume(*drive, opened, clusters << vol->cluster_size_bits, names);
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
  return std::make_unique<NtfsVolumeJournal>(vol, std::move(table), split, helper);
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
