#pragma once
// The volume-journal device: what the NTFS enumerator needs from an NTFS volume.
//
// The enumerator reads a volume's whole file table in a few large requests instead of walking
// its directories. It asks the device whether the volume's change journal is active (creating it
// or waiting for its deletion when told so) and then enumerates the table: every request fills
// the caller's buffer with one record per name of a file or directory, in the USN_RECORD_V2
// layout, and tells where the next request must start.
//
// Errors are 32-bit system codes (errno values on Linux) plus the three codes below, which are
// never errno values. Every operation returns 0 on success or the error code; none throws a
// SystemError. A device object is used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Drives.h"

namespace platform {

// The journal is being deleted; wait for the deletion (DeleteJournal with the notify flag), then
// ask again.
inline constexpr std::uint32_t kErrorJournalDeleteInProgress = 1178;
// The volume has no active journal; create one, then ask again.
inline constexpr std::uint32_t kErrorJournalNotActive = 1179;
// The enumeration has passed the last record of the table (ENODATA on Linux).
extern const std::uint32_t kErrorHandleEof;
// A path that must name a directory names something else (ENOTDIR on Linux).
extern const std::uint32_t kErrorNotADirectory;
// A volume could not be opened and no more precise reason is known (EIO on Linux).
extern const std::uint32_t kErrorOpenFailed;
// A file reference names no regular file (any more): a directory, a symbolic link or other
// reparse point, a special file, or a record in use by another file since (ENOENT on Linux).
extern const std::uint32_t kErrorNotARegularFile;
// The device cannot answer this question (ENOSYS on Linux).
extern const std::uint32_t kErrorNotSupported;
// The volume gave fewer bytes than asked, or its table's runs end before the table does (EIO on
// Linux).
extern const std::uint32_t kErrorReadFault;
// The volume's first bytes are no NTFS volume whose file table can be found from them (EINVAL on
// Linux).
extern const std::uint32_t kErrorUnrecognizedVolume;
// A request the device cannot take as asked, such as a buffer too small (EINVAL on Linux).
extern const std::uint32_t kErrorInvalidParameter;
// The volume at a mount's source is not the one the mount shows: the source names another
// volume now (an image replaced under its mount), so its table would describe other files
// (EMEDIUMTYPE on Linux).
extern const std::uint32_t kErrorNotTheMountedVolume;

// What a scan reports of a file besides its path.
struct FileFacts {
  std::int64_t size = 0;               // of the unnamed data stream
  std::int64_t modifiedSeconds = 0;    // last write, seconds since 1970 (UTC)
  std::int32_t modifiedNanoseconds = 0;
};

// Size of the buffer the enumerator hands to EnumerateUsnData: 64 KiB of records plus the 8-byte
// next start number in front of them.
inline constexpr std::size_t kEnumBufferSize = 65544;

// Output of QueryJournal (the 56-byte form). Only NextUsn matters to the enumerator.
struct UsnJournalData {
  std::uint64_t UsnJournalID = 0;
  std::int64_t FirstUsn = 0;
  std::int64_t NextUsn = 0;
  std::int64_t LowestValidUsn = 0;
  std::int64_t MaxUsn = 0;
  std::uint64_t MaximumSize = 0;
  std::uint64_t AllocationDelta = 0;
};
static_assert(sizeof(UsnJournalData) == 56);

struct CreateUsnJournalData {
  std::uint64_t MaximumSize = 0;
  std::uint64_t AllocationDelta = 0;
};

// DeleteFlags: kUsnDeleteFlagDelete removes the journal; kUsnDeleteFlagNotify deletes nothing and
// returns once a deletion already under way has finished.
inline constexpr std::uint32_t kUsnDeleteFlagDelete = 1;
inline constexpr std::uint32_t kUsnDeleteFlagNotify = 2;
struct DeleteUsnJournalData {
  std::uint64_t UsnJournalID = 0;
  std::uint32_t DeleteFlags = 0;
};

// Input of one enumeration request (the 24-byte form).
struct MftEnumData {
  std::uint64_t StartFileReferenceNumber = 0;
  std::int64_t LowUsn = 0;
  std::int64_t HighUsn = 0;
};

// The USN_RECORD_V2 layout, little-endian, byte offsets from the record's start. A record is
// RecordLength bytes long (a multiple of 8); its name, FileNameLength bytes of UTF-16 (not
// terminated), starts FileNameOffset bytes into it.
namespace usn {
inline constexpr std::size_t kRecordLength = 0;               // uint32
inline constexpr std::size_t kMajorVersion = 4;               // uint16, 2
inline constexpr std::size_t kMinorVersion = 6;               // uint16, 0
inline constexpr std::size_t kFileReferenceNumber = 8;        // uint64
inline constexpr std::size_t kParentFileReferenceNumber = 16; // uint64
inline constexpr std::size_t kUsn = 24;                       // int64
inline constexpr std::size_t kTimeStamp = 32;                 // int64
inline constexpr std::size_t kReason = 40;                    // uint32
inline constexpr std::size_t kSourceInfo = 44;                // uint32
inline constexpr std::size_t kSecurityId = 48;                // uint32
inline constexpr std::size_t kFileAttributes = 52;            // uint32
inline constexpr std::size_t kFileNameLength = 56;            // uint16, bytes
inline constexpr std::size_t kFileNameOffset = 58;            // uint16
inline constexpr std::size_t kFileName = 60;                  // first UTF-16 unit
// Everything before the name: the least a record can be.
inline constexpr std::size_t kFixedSize = 60;
}  // namespace usn

inline constexpr std::uint32_t kFileAttributeDirectory = 0x10;

// A file reference number: the file's record number in its low 48 bits, the record's sequence
// number in the high 16. Always compared whole.
inline constexpr std::uint64_t MakeFileReference(std::uint64_t record, std::uint16_t sequence) {
  return (record & 0xFFFFFFFFFFFFull) | (std::uint64_t{sequence} << 48);
}

class IVolumeJournal {
 public:
  virtual ~IVolumeJournal() = default;

  // Asks for the journal's state. 0 and `out` filled when it is active;
  // kErrorJournalDeleteInProgress or kErrorJournalNotActive, or another code.
  virtual std::uint32_t QueryJournal(UsnJournalData& out) = 0;

  // Creates (or resizes) the journal. The caller asks QueryJournal again afterwards.
  virtual std::uint32_t CreateJournal(const CreateUsnJournalData& in) = 0;

  // With kUsnDeleteFlagNotify only: blocks until a deletion under way has finished.
  virtual std::uint32_t DeleteJournal(const DeleteUsnJournalData& in) = 0;

  // One enumeration request. Fills buffer[0, size): the first 8 bytes get the number at which the
  // next request must start, then whole records follow; `returned` is the number of bytes used
  // (at least 8 on success). Starts at in.StartFileReferenceNumber (0 for the first request; then
  // the number the previous request gave). Fails with kErrorHandleEof once the table is
  // exhausted; a request never succeeds without at least one record.
  virtual std::uint32_t EnumerateUsnData(const MftEnumData& in, void* buffer, std::size_t size,
                                         std::size_t& returned) = 0;

  // The file reference number of the volume's root directory.
  virtual std::uint32_t QueryRootReference(std::uint64_t& reference) = 0;
  // The size and last-write time of the regular file with this reference number (sequence number
  // included), read from the volume itself: no path is resolved. kErrorNotARegularFile for
  // anything else; kErrorNotSupported from a device that cannot read files by reference.
  virtual std::uint32_t QueryFileFacts(std::uint64_t reference, FileFacts& out) {
    (void)reference;
    out = FileFacts{};
    return kErrorNotSupported;
  }
  // How many records in use the enumeration so far has left out because they are damaged: files
  // the mounted volume may still show. 0 from a device that cannot tell.
  virtual std::uint64_t DamagedRecords() const { return 0; }
  // The files QueryFileFacts will be asked about next, in this order (at most kFileFactsAhead,
  // in rising record order, as the table gave them): the device may read them now, together,
  // and answer those questions from what it read, until the next call. Only the time of the
  // read changes, so a caller that has waited since (a pause) calls again first.
  virtual void ExpectFileFacts(const std::uint64_t* references, std::size_t count) {
    (void)references;
    (void)count;
  }
};

inline constexpr std::size_t kFileFactsAhead = 64;

// Opens the NTFS file system on `source` (a block device or an image file, in the file system's
// byte form) read-only: nothing on the volume is ever written. Returns the device, or nullptr with
// `error` set. On Linux the journal query always answers "active" (no journal is created here);
// the enumeration reads the file table in record order and emits a record for every long name
// (Win32 or POSIX) of every file and directory in use, never a DOS 8.3 name, so each name of a
// hard link appears once. The file system's own metadata files are not reported; the root
// directory is, with itself as its parent.
std::unique_ptr<IVolumeJournal> OpenNtfsVolumeJournal(const std::string& source,
                                                      std::uint32_t& error);

// The same for the volume of a mounted drive (`drive.source`), which is opened once and checked
// to be the volume the mount shows before it is handed out: a source is opened by its name, and
// the name may have been pointed at another volume since the mount was made. On Linux: for a
// kernel or fuseblk mount of a block device, the device opened must be the mount's device; for a
// FUSE mount (ntfs-3g shows record numbers as inode numbers), the volume's size must be the one
// the mount shows, its root must be record 5, and a few entries of the mount's root must be
// records in use that carry the same name with the root as their parent. Fails with
// kErrorNotTheMountedVolume and `why` (what differs) set when the check fails; any other failure
// is that of OpenNtfsVolumeJournal, with `why` empty. On Windows the volume is the drive itself.
std::unique_ptr<IVolumeJournal> OpenMountedNtfsVolumeJournal(const Drive& drive,
                                                             std::uint32_t& error,
                                                             std::wstring& why);

// How an enumerator gets its device: the default opens the real volume; tests hand their own.
using VolumeJournalFactory =
    std::function<std::unique_ptr<IVolumeJournal>(const std::string& source, std::uint32_t& error)>;

}  // namespace platform
