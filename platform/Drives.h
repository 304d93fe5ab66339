#pragma once
// The computer's drives: the mounts that hold user files, with their kind and file system.
//
// Contract
//   - A drive is a mount of /proc/self/mountinfo; its root is its mount point (wide text,
//     decoded with FromFsBytes).
//   - Kinds follow the mount's file-system type: block-device file systems are Fixed, or
//     Removable when their disk says so in /sys (a partition answers for its disk); iso9660 and
//     udf are CdRom; network file systems are Remote; tmpfs and ramfs are RamDisk. Kernel pseudo
//     file systems and package images (squashfs, erofs) are not drives. overlay is a Fixed drive
//     only when mounted at "/" (a container's root) and no drive elsewhere.
//   - A second mount of the same file system and subtree (same major:minor and root: a bind
//     mount) is listed once, at its first mount point in path order.
//   - A mount whose file system and root lie inside what another listed drive's walk already
//     reaches (a bind of a subtree of a listed drive) is not a drive: no file is counted twice.
//     A walk stops at every mount point, so a subtree reached only through a mount point of its
//     own (a folder bound onto itself, or one hidden under another mount) stays a drive.
//   - The list is sorted by mount point (byte order).
//   - The mounts below a folder (DrivesBelow) are every mount whose mount point lies inside the
//     folder, each as a drive of its own, whatever its kind: what to scan is the caller's rule.
//   - Nothing here is global state: whoever starts a scan hands it the roots to scan, and a test
//     hands it a drive list of its own (IDriveList) for the volumes' answers.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Mounts.h"

namespace platform {

enum class DriveType : unsigned {
  Unknown = 0,
  NoRootDir = 1,
  Removable = 2,
  Fixed = 3,
  Remote = 4,
  CdRom = 5,
  RamDisk = 6,
};

// The constant's name as the records print it: "DRIVE_FIXED", ...; "Unknown" for any other value.
const wchar_t* DriveTypeName(DriveType type);

struct Drive {
  std::wstring root;        // mount point, or the folder a drive was asked for (DriveForFolder)
  DriveType type = DriveType::Unknown;
  std::string fsType;       // the mount's type as the kernel names it
  std::string source;       // the mounted device or resource
  std::uint32_t major = 0;  // the file system's device number
  std::uint32_t minor = 0;
  // The mount point of the mount that holds the root; equal to root for a mount's own drive.
  std::wstring mountPoint;
  // The subtree of the file system that the mount shows (the mount table's root field), "/" for
  // the whole volume; a bind mount of a folder shows that folder.
  std::string volumeRoot = "/";
};

// Tells whether the block device major:minor sits on a removable disk.
using RemovableQuery = std::function<bool(std::uint32_t major, std::uint32_t minor)>;

// The kind of one mount; a mount that is no drive at all gives NoRootDir.
DriveType ClassifyMount(const MountInfo& mount, const RemovableQuery& removable);

// The drives among the mounts: classified, pseudo mounts left out, bind mounts folded, sorted.
std::vector<Drive> DrivesFromMounts(const std::vector<MountInfo>& mounts,
                                    const RemovableQuery& removable);

// The mounts whose mount points lie strictly below `folder` (absolute, resolved, file-system
// bytes), each as a drive whose root is its mount point: the topmost mount of each mount point,
// its kind as ClassifyMount tells it (NoRootDir for a kernel pseudo file system or a package
// image), sorted by mount point. Bind mounts are not folded: each mount point is listed.
std::vector<Drive> DrivesBelowFolder(const std::vector<MountInfo>& mounts, std::string_view folder,
                                     const RemovableQuery& removable);

// /sys/dev/block/<major>:<minor>/removable, or its disk's for a partition; false when unknown.
bool IsRemovableBlockDevice(std::uint32_t major, std::uint32_t minor);

// True when the first sector of the file or device at `path` is an NTFS boot sector. Opens it
// read-only and without blocking, never writes, and reads only a block device or a regular file
// (a FIFO or a character device named as a mount's source is never waited on); false when it
// cannot be read.
bool HasNtfsBootSector(const std::string& path);

// The file-system name of a mount type as the volume query reports it: "NTFS" for ntfs and
// ntfs3, and for fuse/fuseblk mounts whose source starts with an NTFS boot sector (checked with
// `ntfsProbe`); the type itself otherwise.
std::wstring FileSystemNameOf(const std::string& fsType, const std::string& source,
                              const std::function<bool(const std::string&)>& ntfsProbe);

// Where the drive list comes from.
class IDriveList {
 public:
  virtual ~IDriveList() = default;
  // Every listed drive, sorted by root.
  virtual std::vector<Drive> Drives() = 0;
  // The file-system name of a drive. Throws SystemError when the volume cannot be asked.
  virtual std::wstring FileSystemName(const Drive& drive) = 0;
  // The mounts below a folder (a drive as DriveForFolder describes it), as DrivesBelowFolder
  // lists them. A list that knows of no mount below a folder answers none: so does Windows,
  // whose volumes mounted on folders are reparse points that the walk does not enter. Throws
  // SystemError when the mount table cannot be read.
  virtual std::vector<Drive> DrivesBelow(const Drive& folder);
};

// The system's drive list.
IDriveList& SystemDriveList();

// Shortcuts on the system's drive list.
std::vector<Drive> GetDrives();
// The kind of the drive with this root; NoRootDir when no listed drive has it.
DriveType GetDriveType(std::wstring_view root);

// The drive that holds a folder, seen from that folder: the folder (resolved, absolute) as its
// root, and the kind, type, source, device numbers, mount point and subtree of the mount that
// holds it. Throws SystemError when the folder cannot be resolved or is not a directory.
Drive DriveForFolder(const std::wstring& folder);

}  // namespace platform
