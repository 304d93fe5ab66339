#pragma once
// CSimpleEnum: the directory-walk enumerator, for every drive that is not read through its file
// table.
//
// Contract (beyond IFsEnum's)
//   - EnumerateRoot(root) walks the tree under `root` depth first, in pre-order: each directory's
//     entries in the order the file system lists them, a subdirectory finished before its parent's
//     next entry. Returns true whatever happened.
//   - Before every entry (other than "." and "..") it passes WaitForRunOrStop; a "stop" ends the
//     walk without another report.
//   - Per entry: full path = root + "/" + names, of any length (folders are opened by handle, one
//     name at a time, so no limit of the system's path calls applies); an excluded path is
//     skipped (an excluded directory is not entered); a symbolic link is neither entered nor
//     reported; a directory is entered unless it is another mount's mount point (or turns out to
//     belong to another mount) or cannot be opened (then it is skipped and told to the sink, see
//     IFsEnum::SetUnreadFolderSink); a regular file whose full path matches a
//     category is looked at (size and modification time, without following a link) and reported
//     with FileProperty::FromFile. Nothing else is looked at: no file that matches no category is
//     ever examined beyond its directory entry.
//   - Look ahead: a directory is listed up to kListAhead entries at a time. Where the listing
//     carries the size and time of its entries (platform::DirEntry::stat: Windows), a matching
//     file is reported with them and costs no call of its own (and no fact pool is started);
//     otherwise they may be read by a pool of helper threads, one per processor the scan may use
//     (fsenum/StatAhead.h), before the walk reaches them. What is reported, and
//     when, does not change: each file when the walk reaches it, after its gate; after a pause a
//     file's size and time are read again, from the system.
//   - An exception while a directory level handles its entries ends that level as if the
//     directory had ended; its parent goes on.
//   - Folders listed ahead: the folders a directory's batch will enter are opened and listed
//     ahead by reader threads, one per usable processor and at least a few (fsenum/ReadAhead.h),
//     with the walk's own rules; the walk takes such a folder over, whole listing and handle,
//     when it enters it (and opens and lists it itself where no reader has, or where the scan
//     was paused since). It still decides and reports everything itself, from the same listing,
//     in the same order. On a warm tree nothing is listed ahead while the folders the walk lists
//     are small (fewer than 64 entries, on a moving mean): there a handover costs more than the
//     listing. The readers also begin on the child folders of the folders they list, levels
//     ahead (on a warm tree only while the folders are not small), which the walk takes over as
//     its own request when it enters such a folder and asks for the same folders with no pause
//     since. (Where listings carry the facts, Windows, the walk lists every folder itself.)
//   - Depth: the walk keeps its own stack of levels, not the call stack, so a tree may be as deep
//     as the file system allows. Memory grows with the depth of the tree, not with the number of
//     files.
//   - Handles: each walk takes a share of the process's limit of open handles (fsenum/
//     HandleBudget.h) and fits itself to it: levels down to a kept depth (kOpenHandleDepth at
//     most) hold their handles, deeper directories are read into memory and their handles given
//     back (fsenum/DirectoryLevels.h); the helpers hold a few handles more (StatAhead::kMaxShared
//     + 1, ReadAhead::kMaxRequests + its readers; also what the share has to spare, up to
//     ReadAhead::kMaxAhead, for folders read levels ahead) and are left out of a share too small
//     for them. When an open fails all the same for want of a handle, the helpers let go of
//     theirs, the kept depth shrinks and the open is tried again; a folder that still cannot be
//     opened, or taken up again, is told to the sink as not read (IFsEnum::SetUnreadFolderSink),
//     never passed over in silence.
//   - Mount points: by default the system's (platform::MountTable::OfSystem), read when the
//     walk starts; SetMountTable replaces them (tests, tools, and the manager, which reads the
//     table once per scan).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fsenum/IFsEnum.h"
#include "platform/Mounts.h"

namespace platform {
class Directory;
}

namespace fsenum {

class CSimpleEnum : public IFsEnum {
 public:
  explicit CSimpleEnum(BatchSettings batching = {});
  ~CSimpleEnum() override;

  bool EnumerateRoot(const std::wstring& root) override;

  // The mount points the walk must not enter.
  void SetMountTable(platform::MountTable mounts);

  // Directories deeper than this below the root are read into memory and their handles released
  // while their subdirectories are walked (fsenum/DirectoryLevels.h); fewer when the process's
  // share of handles is smaller.
  static constexpr std::size_t kOpenHandleDepth = 96;

  // Entries listed ahead per directory level.
  static constexpr std::size_t kListAhead = 256;

 private:
  friend class SimpleEnumProbe;
  struct Walk;
  std::optional<platform::MountTable> m_mounts;
  std::function<void(const std::string&)> m_readAheadWitness;  // tests: ReadAhead's witness
};

}  // namespace fsenum
