#include "platform/Drives.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <tuple>
#include <unistd.h>

#include "platform/SystemError.h"
#include "platform/Text.h"
#include "platform/Path.h"
#include "platform/posix/MountInfo.h"

namespace platform {
namespace {

// File systems that live on a block device and hold user files. btrfs and zfs show device
// number 0:N in the mount table, so the type decides, not the number.
const std::set<std::string, std::less<>> kBlockFileSystems = {
    "ext2",  "ext3",   "ext4",   "xfs",     "btrfs",  "f2fs",     "ntfs",     "ntfs3",
    "fuseblk", "vfat", "msdos",  "exfat",   "hfsplus", "hfs",     "jfs",      "reiserfs",
    "nilfs2", "bcachefs", "zfs", "ufs",     "minix",  "apfs",     "fuse.exfat", "fuse.ntfs-3g",
};

const std::set<std::string, std::less<>> kOpticalFileSystems = {"iso9660", "udf"};

const std::set<std::string, std::less<>> kNetworkFileSystems = {
    "nfs",    "nfs4",       "cifs",        "smb3",        "smbfs",          "ncpfs",
    "afs",    "coda",       "9p",          "ceph",        "glusterfs",      "lustre",
    "davfs",  "fuse.sshfs", "fuse.rclone", "fuse.s3fs",   "fuse.glusterfs", "fuse.davfs2",
    "fuse.curlftpfs", "fuse.cephfs", "fuse.gvfsd-fuse",
};

const std::set<std::string, std::less<>> kRamFileSystems = {"tmpfs", "ramfs"};

// Read-only package and live-media images: never user files, though they sit on a loop device.
const std::set<std::string, std::less<>> kImageFileSystems = {"squashfs", "erofs", "cramfs",
                                                              "romfs"};

bool IsNetworkType(std::string_view type) {
  return kNetworkFileSystems.contains(type);
}

bool IsRemovableMount(const MountInfo& mount, const RemovableQuery& removable) {
  if (!removable) return false;
  if (mount.major != 0) return removable(mount.major, mount.minor);
  // btrfs and friends report an anonymous device number; their source names the real device.
  if (mount.source.starts_with("/dev/")) {
    struct stat st {};
    if (::stat(mount.source.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
      return removable(major(st.st_rdev), minor(st.st_rdev));
  }
  return false;
}

bool ReadSmallFile(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[64];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (n < 0) return false;
  out.assign(buffer, static_cast<std::size_t>(n));
  return true;
}

class SystemList final : public IDriveList {
 public:
  std::vector<Drive> Drives() override {
    return DrivesFromMounts(ReadMountInfo(), IsRemovableBlockDevice);
  }

  std::wstring FileSystemName(const Drive& drive) override {
    // The volume must still be there to be asked.
    struct stat st {};
    if (::stat(ToFsBytes(drive.root).c_str(), &st) != 0) ThrowLastError();
    return FileSystemNameOf(drive.fsType, drive.source, HasNtfsBootSector);
  }

  std::vector<Drive> DrivesBelow(const Drive& folder) override {
    return DrivesBelowFolder(ReadMountInfo(), ToFsBytes(folder.root), IsRemovableBlockDevice);
  }
};

Drive DriveOfMount(const MountInfo& m, std::wstring root, DriveType type) {
  Drive d;
  d.mountPoint = FromFsBytes(m.mountPoint);
  d.root = std::move(root);
  d.type = type;
  d.fsType = m.fsType;
  d.source = m.source;
  d.volumeId = VolumeIdOf(m);
  d.volumeRoot = m.root;
  return d;
}

}  // namespace

DriveType ClassifyMount(const MountInfo& mount, const RemovableQuery& removable) {
  const std::string& type = mount.fsType;
  if (type == "overlay") return mount.mountPoint == "/" ? DriveType::Fixed : DriveType::NoRootDir;
  if (kImageFileSystems.contains(type)) return DriveType::NoRootDir;
  if (kOpticalFileSystems.contains(type)) return DriveType::CdRom;
  if (IsNetworkType(type)) return DriveType::Remote;
  if (kRamFileSystems.contains(type)) return DriveType::RamDisk;
  bool block = kBlockFileSystems.contains(type);
  // An ntfs-3g mount of an image file is plain "fuse" with the image as its source; another
  // block file system we do not know by name still names its device under /dev.
  if (!block && (type == "fuse" || !type.starts_with("fuse")) &&
      mount.source.starts_with("/dev/") && mount.major != 0)
    block = true;
  if (!block && type == "fuse" && mount.source.starts_with("/")) block = true;
  if (!block) return DriveType::NoRootDir;
  return IsRemovableMount(mount, removable) ? DriveType::Removable : DriveType::Fixed;
}

std::vector<Drive> DrivesFromMounts(const std::vector<MountInfo>& mounts,
                                    const RemovableQuery& removable) {
  // Only the topmost mount on a mount point can be reached; it is the last one listed.
  std::map<std::string, const MountInfo*> visible;
  for (const MountInfo& m : mounts) visible[m.mountPoint] = &m;

  std::vector<Drive> drives;
  std::set<std::tuple<std::uint32_t, std::uint32_t, std::string>> seen;
  for (const auto& [point, m] : visible) {  // std::map: mount point order
    DriveType type = ClassifyMount(*m, removable);
    if (type == DriveType::NoRootDir) continue;
    // A bind mount shows the same file system and subtree again; list it once. Anonymous
    // devices (0:N) are unique per file system too, so the rule holds for them as well.
    if (!seen.emplace(m->major, m->minor, m->root).second) continue;
    drives.push_back(DriveOfMount(*m, FromFsBytes(point), type));
  }

  // A mount of a subtree that another listed drive's walk already reaches (a bind of
  // /home/u/Photos at /srv/photos, with / listed) would count the same files twice: it is no
  // drive. The walk of a drive stops at every other mount point, so a subtree that sits under one
  // of them (a bind of a folder onto itself, or one hidden by another mount) is not reached by it
  // and stays a drive of its own.
  auto reachedFrom = [&](const Drive& outer, const Drive& inner) {
    if (outer.volumeId != inner.volumeId) return false;
    if (outer.volumeRoot == inner.volumeRoot) return false;  // folded above
    if (!PathIsAtOrBelow(inner.volumeRoot, outer.volumeRoot)) return false;
    const std::string outerPoint = ToFsBytes(outer.mountPoint);
    std::string rest = inner.volumeRoot.substr(outer.volumeRoot == "/" ? 0 : outer.volumeRoot.size());
    std::string where = outerPoint == "/" ? rest : outerPoint + rest;
    for (const auto& [point, m] : visible) {
      (void)m;
      if (point != outerPoint && PathIsAtOrBelow(point, outerPoint) && PathIsAtOrBelow(where, point))
        return false;  // the outer walk stops at this mount point before it gets there
    }
    return true;
  };
  std::vector<Drive> kept;
  for (const Drive& d : drives) {
    bool covered = false;
    for (const Drive& other : drives) covered = covered || (&other != &d && reachedFrom(other, d));
    if (!covered) kept.push_back(d);
  }
  return kept;
}

std::vector<Drive> DrivesBelowFolder(const std::vector<MountInfo>& mounts, std::string_view folder,
                                     const RemovableQuery& removable) {
  // Only the topmost mount on a mount point can be reached; it is the last one listed.
  std::map<std::string, const MountInfo*> visible;
  for (const MountInfo& m : mounts)
    if (m.mountPoint != folder && PathIsAtOrBelow(m.mountPoint, folder)) visible[m.mountPoint] = &m;
  std::vector<Drive> drives;
  for (const auto& [point, m] : visible)  // std::map: mount point order
    drives.push_back(DriveOfMount(*m, FromFsBytes(point), ClassifyMount(*m, removable)));
  return drives;
}

bool IsRemovableBlockDevice(std::uint32_t major, std::uint32_t minor) {
  std::string link = "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
  std::string text;
  if (!ReadSmallFile(link + "/removable", text)) {
    // A partition has no "removable" of its own; its disk is the parent folder in /sys.
    char resolved[PATH_MAX];
    if (!::realpath(link.c_str(), resolved)) return false;
    std::string path = resolved;
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    if (!ReadSmallFile(path.substr(0, slash) + "/removable", text)) return false;
  }
  return !text.empty() && text[0] == '1';
}

bool HasNtfsBootSector(const std::string& path) {
  // Any user can mount a FUSE file system whose source names a FIFO or a device of their
  // choosing: opening it must not block, and only a block device or a regular file is read.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !(S_ISBLK(st.st_mode) || S_ISREG(st.st_mode))) {
    ::close(fd);
    return false;
  }
  std::array<unsigned char, 512> sector{};
  std::size_t got = 0;
  while (got < sector.size()) {
    ssize_t n = ::pread(fd, sector.data() + got, sector.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // The OEM id at offset 3 and the boot signature at the end of the sector.
  return got == sector.size() && std::memcmp(sector.data() + 3, "NTFS    ", 8) == 0 &&
         sector[510] == 0x55 && sector[511] == 0xAA;
}

std::wstring FileSystemNameOf(const std::string& fsType, const std::string& source,
                              const std::function<bool(const std::string&)>& ntfsProbe) {
  if (fsType == "ntfs" || fsType == "ntfs3" || fsType == "fuse.ntfs-3g") return L"NTFS";
  if ((fsType == "fuse" || fsType == "fuseblk") && !source.empty() && ntfsProbe &&
      ntfsProbe(source))
    return L"NTFS";
  return FromFsBytes(fsType);
}

IDriveList& SystemDriveList() {
  static SystemList system;
  return system;
}

DriveType GetDriveType(std::wstring_view root) {
  for (const Drive& d : GetDrives())
    if (d.root == root) return d.type;
  return DriveType::NoRootDir;
}

Drive DriveForFolder(const std::wstring& folder) {
  std::string bytes = ToFsBytes(folder);
  char resolved[PATH_MAX];
  if (!::realpath(bytes.c_str(), resolved)) ThrowLastError();
  struct stat st {};
  if (::stat(resolved, &st) != 0) ThrowLastError();
  if (!S_ISDIR(st.st_mode)) throw SystemError{ENOTDIR};
  auto mounts = ReadMountInfo();
  int index = FindMountOf(mounts, resolved);
  if (index < 0) throw SystemError{ENOENT};
  const MountInfo& m = mounts[static_cast<std::size_t>(index)];
  return DriveOfMount(m, FromFsBytes(resolved), ClassifyMount(m, IsRemovableBlockDevice));
}

}  // namespace platform
