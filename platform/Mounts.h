#pragma once
// The mount table of the running system.
//
// On Linux the table is /proc/self/mountinfo, one line per mount:
//   36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue
//   (1)(2) (3)   (4)   (5)     (6)      (7)   (8) (9)    (10)         (11)
// (7) is zero or more optional fields ended by the lone "-" (8). Paths and sources escape
// blank, tab, newline and backslash as three octal digits (\040, \011, \012, \134); the parser
// decodes these and keeps every other byte as it is, since file names are bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// True when `prefix` is `path` itself or one of its ancestors, compared by whole components
// ("/home" holds "/home/ann" but not "/homer"). "/" holds every absolute path.
bool PathIsAtOrBelow(std::string_view path, std::string_view prefix);

}  // namespace platform
