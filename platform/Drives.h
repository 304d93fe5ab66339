#pragma once
// The computer's drives: the volumes that hold user files, with their kind and file system.
//
// Contract
//   - A drive is a place where a volume is mounted: a drive letter on Windows ("C:\"), a mount of
//     the system's mount table on Linux. Its root is that place (wide text, decoded with
//     FromFsBytes).
//   - Kinds follow what the system says of the volume. Windows tells them itself. On Linux they
//     follow the mount's file-system type: block-device file systems are Fixed, or Removable when
//     their disk says so (a partition answers for its disk); iso9660 and udf are CdRom; network
//     file systems are Remote; tmpfs and ramfs are RamDisk. Kernel pseudo file systems and
//     package images (squashfs, erofs) are not drives. overlay is a Fixed drive only when mounted
//     at "/" (a container's root) and no drive elsewhere.
//   - A second mount of the same file system and subtree (same device number and subtree: a bind
//     mount) is listed once, at its first mount point in path order.
//   - A mount whose file system and subtree lie inside what another listed drive's walk already
//     reaches (a bind of a subtree of a listed drive) is not a drive: no file is counted twice.
//     A walk stops at every mount point, so a subtree reached only through a mount point of its
//     own (a folder bound onto itself, or one hidden under another mount) stays a drive.
//   - The list is sorted by root.
//   - The mounts below a folder (DrivesBelow) are every mount whose mount point lies inside the
//     folder, each as a drive of its own, whatever its kind: what to scan is the caller's rule.
//   - Which folders are mount points, for a walk that must not cross them: platform/Mounts.h.
//   - Nothing here is global state: whoever starts a scan hands it the roots to scan, and a test
//     hands it a drive list of its own (IDriveList) for the volumes' answers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
  std::string fsType;       // the volume's type as the system names it (Linux: the mount's)
  std::string source;       // the mounted device or resource ("\\.\C:" on Windows)
  // Which file system the drive shows, as the system tells one from another (on Linux its
  // device number); two drives with the same nonzero id show the same file system. 0 where the
  // system gives none, and then no two drives are taken for one.
  std::uint64_t volumeId = 0;
  // The mount point of the mount that holds the root; equal to root for a mount's own drive.
  std::wstring mountPoint;
  // The subtree of the file system that the mount shows, "/" for the whole volume; a bind
  // mount of a folder shows that folder.
  std::string volumeRoot = "/";
};

// Where the drive list comes from.
class IDriveList {
 public:
  virtual ~IDriveList() = default;
  // Every listed drive, sorted by root.
  virtual std::vector<Drive> Drives() = 0;
  // The file-system name of a drive. Throws SystemError when the volume cannot be asked.
  virtual std::wstring FileSystemName(const Drive& drive) = 0;
  // The mounts below a folder (a drive as DriveForFolder describes it): each topmost mount whose
  // mount point lies strictly below it, as a drive whose root is its mount point, its kind as
  // the drive rules give it (NoRootDir for what is no drive), sorted by mount point; bind
  // mounts are not folded. A list that knows of no mount below a folder answers none: so does
  // Windows, whose volumes mounted on folders are reparse points that the walk does not enter.
  // Throws SystemError when the system's mounts cannot be read.
  virtual std::vector<Drive> DrivesBelow(const Drive& folder);
};

// The system's drive list.
IDriveList& SystemDriveList();

// Shortcuts on the system's drive list.
std::vector<Drive> GetDrives();
// The kind of the drive with this root; NoRootDir when no listed drive has it.
DriveType GetDriveType(std::wstring_view root);

// The drive that holds a folder, seen from that folder: the folder (resolved, absolute) as its
// root, and the kind, type, source, volume id, mount point and subtree of the mount that
// holds it. Throws SystemError when the folder cannot be resolved or is not a directory.
Drive DriveForFolder(const std::wstring& folder);

}  // namespace platform
