#pragma once
// Linux's mount table and the drive rules read from it; only platform/posix/ and its tests use
// these. Everyone else asks platform::MountTable (platform/Mounts.h) and the drive list
// (platform/Drives.h).
//
// The table is /proc/self/mountinfo, one line per mount:
//   36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue
//   (1)(2) (3)   (4)   (5)     (6)      (7)   (8) (9)    (10)         (11)
// (7) is zero or more optional fields ended by the lone "-" (8). Paths and sources escape
// blank, tab, newline and backslash as three octal digits (\040, \011, \012, \134); the parser
// decodes these and keeps every other byte as it is, since file names are bytes.
#include <sys/sysmacros.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Drives.h"
#include "platform/Mounts.h"

namespace platform {

struct MountInfo {
  std::int64_t mountId = 0;
  std::int64_t parentId = 0;
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::string root;          // the mounted subtree of the file system, "/" for the whole of it
  std::string mountPoint;    // where it is mounted, absolute
  std::string mountOptions;  // per-mount options (rw, nosuid, ...)
  std::string fsType;        // "ext4", "fuse.sshfs", "fuseblk", ...
  std::string source;        // "/dev/sda1", "server:/export", "tmpfs", or empty
  std::string superOptions;  // per-file-system options
};

// A mount's device number as a drive's volume id: the kernel's dev_t (makedev), so that major()
// and minor() give its parts back.
inline std::uint64_t VolumeIdOf(const MountInfo& m) { return makedev(m.major, m.minor); }

// Parses the text of a mountinfo file. Lines that do not have the fixed fields (a number, a
// number, major:minor, root, mount point, options, the "-" separator, type, source, super
// options) are skipped; a missing trailing newline is fine. Never throws for bad input.
std::vector<MountInfo> ParseMountInfo(std::string_view text);

// Reads and parses /proc/self/mountinfo. Throws SystemError when the file cannot be read.
std::vector<MountInfo> ReadMountInfo();

// Decodes the octal escapes of one mountinfo field ("\040" -> ' '); a backslash not followed
// by three octal digits stays as it is.
std::string DecodeMountField(std::string_view field);

// The index into `mounts` of the mount that holds `path` (absolute, already resolved: no "..",
// no links): the mount whose mount point is the longest whole-component prefix of the path;
// among mounts on the same mount point, the last one in the table (it is the one on top).
// Returns -1 when none matches (a relative path, or an empty table).
int FindMountOf(const std::vector<MountInfo>& mounts, std::string_view path);

// The snapshot of these mounts that the rest of the program asks (their mount points, in table
// order).
MountTable MountTableOf(const std::vector<MountInfo>& mounts);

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

}  // namespace platform
