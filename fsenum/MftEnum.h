#pragma once
// CMftEnum: the enumerator for NTFS volumes.
//
// Instead of walking directories it reads the records of every file and directory of the volume's
// file table through the volume-journal device (platform/VolumeJournal.h), in a few requests of
// one 65,544-byte buffer each. A record names a file and its parent directory by file reference
// number only, so the walk keeps an index of all directories and, for every file whose name
// matches a category, its name, parent and category; only once the whole table has been read are
// the paths built, the exclusions applied, each file's size and time read from the volume by its
// reference number and the files reported (ResolveAndReport).
//
// Contract
//   - Construction: `source` is the mount's source as the mount table gives it (a block device
//     or an image file, file-system bytes); `factory` opens the device on it, the real NTFS device
//     unless a test hands its own. Nothing is opened before EnumerateRoot.
//   - EnumerateRoot(root): `root` is the mount point of that volume (its drive root). Paths are the
//     root followed by "/" and the names. Returns:
//       false for an empty root (nothing touched), after an unexpected journal error, and when the
//             scan is stopped during the table walk (nothing of this volume reported);
//       true  otherwise: the walk ran (files reported), or the volume or its root could not be
//             opened (logged, nothing reported). OpenError() tells the last case apart.
//     No exception leaves it: a system error is logged with the system's text, any other failure
//     (an exhausted memory) is logged, the gathered data is given back and the result is false.
//   - OpenError(): the error code of the last failed volume open of this object, 0 when the last
//     EnumerateRoot opened its volume. The drive worker walks the drive with the directory-walk
//     enumerator instead when it is not 0 (for example without the rights to read the device).
//   - TableMismatch(): why the last EnumerateRoot found that the file table does not match the
//     volume, empty when it does. The mount's listing is what the user sees; the table is only a
//     fast way to the same answer, and it cannot give that answer when the root's record cannot
//     be read, when the device left records in use out as damaged (DamagedRecords), or when the
//     chain of parents of a gathered file, or of a directory on that chain, does not reach the
//     root's entry: it loops, or it ends at a number that is no directory of the table (a file,
//     a free record, a record whose sequence number has changed). The chains are followed
//     once each, every directory at most once, so the check always ends. That is
//     decided once the table has been read and before any file is reported, so when it is not
//     empty nothing of this volume was reported (the result is true, the tables are given back)
//     and the drive worker walks the drive instead. A stop is no mismatch.
//   - A file is reported only when its chain of parents reaches the root's entry (the one seeded
//     from the root reference; no other entry ends a chain, whatever its parent number), its path is not
//     excluded, it does not lie at or below the mount point of another mount (that subtree
//     belongs to the other mount, as in the directory walk), and the device reads it by reference
//     number as a regular file: size of its data, time of its last write. Links, reparse points
//     and special files are dropped. No path is resolved and nothing goes through the mount; only
//     a device that cannot read by reference (a test's) has the attributes read on the mounted
//     volume instead, without following links.
//   - Mount points: by default the system's (platform::MountTable::OfSystem), read when
//     EnumerateRoot starts; SetMountTable replaces them.
//   - Names that could not be a single path component on the mounted volume (empty, ".", "..",
//     containing "/" or NUL) come from a damaged or crafted volume and are ignored, so that no
//     reported path leaves the volume.
//   - One object per drive worker and thread; nothing is locked.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fsenum/IFsEnum.h"
#include "fsenum/NameList.h"
#include "fsenum/ReferenceIndex.h"
#include "platform/Mounts.h"
#include "platform/VolumeJournal.h"
#include "scan/FileProperty.h"

namespace fsenum {

class CMftEnum : public IFsEnum {
 public:
  explicit CMftEnum(std::string source,
                    platform::VolumeJournalFactory factory = platform::OpenNtfsVolumeJournal,
                    BatchSettings batching = {});
  ~CMftEnum() override;

  bool EnumerateRoot(const std::wstring& root) override;

  std::uint32_t OpenError() const { return m_openError; }
  const std::wstring& TableMismatch() const { return m_mismatch; }

  // The mount points whose subtrees belong to other mounts.
  void SetMountTable(platform::MountTable mounts) { m_mounts = std::move(mounts); }

  // Most repetitions of the journal query's wait and create branches before the query is given
  // up like an unexpected error: a volume where no journal can ever be created must not hold the
  // scan forever.
  static constexpr int kMaxJournalAttempts = 8;

  // Values of the journal the enumerator creates where none is active.
  static constexpr std::uint64_t kJournalMaximumSize = 0x800000;     // 8 MiB
  static constexpr std::uint64_t kJournalAllocationDelta = 0x100000; // 1 MiB

 protected:
  // Opens the device on the source; true when `volume` is usable.
  bool OpenVolume();
  void CreateJournal();
  void WaitForJournalDeletion();
  // Closes the device and empties the six containers.
  void CloseAndClear();

  // Enters a directory into the index; false and nothing changed when its number is known.
  bool AddDirectory(std::uint64_t number, std::string_view name, std::uint64_t parent);
  // The full path of the directory with that number, without a trailing "/" (the root gives the
  // root path itself); false when the chain of parents does not reach the root.
  bool BuildDirectoryPath(std::uint64_t number, std::wstring& path) const;
  // Builds, checks and reports every gathered file, in the order of the table.
  void ResolveAndReport();

 private:
  // The tests' and the benchmark driver's view of the tables (fsenum/testing/MftEnumProbe.h).
  friend class MftEnumProbe;

  enum class WalkEnd { Complete, Stopped };
  void QueryJournal(bool& result, platform::UsnJournalData& journal);
  void FindRoot(std::uint64_t& rootReference);
  WalkEnd WalkTable(const platform::UsnJournalData& journal);
  // Takes one record of a returned buffer; false when it does not fit the buffer (the walk ends).
  bool TakeRecord(const std::uint8_t* record, std::size_t available, std::size_t& length);
  bool BuildDirectoryBytes(std::uint64_t number, std::string& path) const;
  // Follows the chain of parents of every gathered file once, each directory at most once; false
  // with m_mismatch set at the first chain that does not reach the root's entry.
  bool CheckChains(std::uint64_t rootReference);
  void Mismatch(std::wstring reason);
  // The root's entry is the first one of the index: EnumerateRoot seeds it before the walk.
  static constexpr std::uint32_t kRootEntry = 0;
  std::uint8_t CategoryIndex(const std::wstring& category);
  void FindNestedMounts();
  bool UnderOtherMount(std::string_view directory) const;
  bool ReadAttributes(std::size_t file, const std::wstring& path, std::int64_t& size, scan::UtcTime& modified);

  std::string m_source;
  platform::VolumeJournalFactory m_factory;
  std::wstring m_root;
  std::uint32_t m_openError = 0;
  std::wstring m_mismatch;
  std::optional<platform::MountTable> m_mounts;  // given with SetMountTable
  std::vector<std::string> m_nestedMounts;  // mount points below the root, for this walk

  std::unique_ptr<platform::IVolumeJournal> volume;
  NameList dirNames;
  std::vector<std::uint64_t> dirParents;
  ReferenceIndex dirIndex;
  NameList fileNames;
  std::vector<std::uint64_t> fileParents;
  std::vector<std::uint64_t> fileReferences;
  // Index into m_categoryNames: a volume has millions of files but only a few categories.
  std::vector<std::uint8_t> fileCategories;
  // The category table's own names, which outlive every hand-over of a file.
  std::vector<const std::wstring*> m_categoryNames;
  // Reused for every record's name.
  std::wstring m_name;
  std::string m_nameBytes;
};

}  // namespace fsenum
