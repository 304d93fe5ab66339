#include "platform/posix/VolumeIdentity.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/SystemError.h"
#include "platform/Text.h"

namespace platform::ntfs {
namespace {

std::wstring Device(unsigned major, unsigned minor) {
  return std::to_wstring(major) + L":" + std::to_wstring(minor);
}

std::wstring Quoted(std::string_view bytes) { return L"\"" + FromFsBytes(bytes) + L"\""; }

// Closes a descriptor or a directory stream at the end of the check, however it ends.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};
struct Stream {
  DIR* dir = nullptr;
  ~Stream() {
    if (dir) ::closedir(dir);
  }
};

struct Entry {
  std::uint64_t record;
  std::string name;
};

// The first entries of the mount's root that belong to the mount itself (a folder with another
// file system mounted on it shows that one's root) and are no file of the file system's own,
// with the inode numbers the mount gives them.
std::uint32_t RootEntries(int root, dev_t device, std::vector<Entry>& entries) {
  const int listing = ::fcntl(root, F_DUPFD_CLOEXEC, 0);
  if (listing < 0) return LastError();
  Stream stream{::fdopendir(listing)};
  if (!stream.dir) {
    const std::uint32_t error = LastError();
    ::close(listing);
    return error;
  }
  while (entries.size() < kCheckedEntries) {
    errno = 0;
    const dirent* e = ::readdir(stream.dir);
    if (!e) return errno ? LastError() : 0;
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // Gone since it was listed (a volume mounted for writing), or another mount's root.
    if (::fstatat(root, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != device) continue;
    // The file system's own files (a mount that shows them): alike on every volume, they tell
    // nothing.
    if (static_cast<std::uint64_t>(st.st_ino) < kFirstUserRecord) continue;
    entries.push_back({static_cast<std::uint64_t>(st.st_ino), std::string(name)});
  }
  return 0;
}

// True when the record carries `name` (the mount's bytes) as a long name in the root directory.
bool RecordHasRootName(TableNames& names, const Entry& entry) {
  std::uint64_t reference = 0;
  std::uint32_t attributes = 0;
  if (entry.record > kRecordMask || names.Names(entry.record, reference, attributes) != 0)
    return false;
  std::wstring wide;
  bool found = false;
  for (const PendingName& n : names.Pending()) {
    if ((n.parent & kRecordMask) != kRootRecord) continue;
    FromNtfsName(n.name, n.length, wide);
    if (ToFsBytes(wide) == entry.name) {
      found = true;
      break;
    }
  }
  return found;
}

}  // namespace

std::wstring NotTheMountedVolume(const Drive& drive, const struct stat& opened,
                                 std::uint64_t volumeBytes, TableNames& names) {
  const std::string& type = drive.fsType;
  // The kernel's drivers and fuseblk mount a block device and show its number: that number
  // answers the question by itself.
  const std::uint32_t driveMajor = major(drive.volumeId), driveMinor = minor(drive.volumeId);
  if (driveMajor != 0 && (type == "ntfs" || type == "ntfs3" || type == "fuseblk")) {
    const std::wstring mounted = Device(driveMajor, driveMinor);
    if (!S_ISBLK(opened.st_mode))
      return L"the mount is of device " + mounted + L", its source is no block device";
    if (opened.st_rdev != drive.volumeId)
      return L"the mount is of device " + mounted + L", its source is device " +
             Device(major(opened.st_rdev), minor(opened.st_rdev));
    return {};
  }

  // Otherwise the mount itself is asked what it shows. Its mount point is looked at without
  // following a link: it must be the mount's own root.
  const std::string point = ToFsBytes(drive.mountPoint);
  Descriptor root{::open(point.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  struct stat rootStat {};
  if (root.fd < 0 || ::fstat(root.fd, &rootStat) != 0)
    return L"the mount's root cannot be read (" + SystemMessage(LastError()) + L")";
  if (rootStat.st_dev != drive.volumeId)
    return L"the mount point shows device " +
           Device(major(rootStat.st_dev), minor(rootStat.st_dev)) + L", not the mount's " +
           Device(driveMajor, driveMinor);

  struct statvfs fs {};
  if (::fstatvfs(root.fd, &fs) == 0 && fs.f_frsize != 0) {
    const std::uint64_t shown = static_cast<std::uint64_t>(fs.f_blocks) * fs.f_frsize;
    const std::uint64_t held = volumeBytes;
    if (shown != held)
      return L"the mount shows a volume of " + std::to_wstring(shown) +
             L" bytes, its source holds one of " + std::to_wstring(held) + L" bytes";
  }

  if (static_cast<std::uint64_t>(rootStat.st_ino) != kRootRecord)
    return L"the mount's root is inode " + std::to_wstring(rootStat.st_ino) +
           L", not the root's record " + std::to_wstring(kRootRecord);

  std::vector<Entry> entries;
  if (const std::uint32_t error = RootEntries(root.fd, rootStat.st_dev, entries))
    return L"the mount's root cannot be listed (" + SystemMessage(error) + L")";
  // In record order, so that neighbouring records come from one read of the table.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.record < b.record; });
  for (const Entry& entry : entries) {
    if (!RecordHasRootName(names, entry))
      return L"the mount's root lists " + Quoted(entry.name) + L" as record " +
             std::to_wstring(entry.record) + L", which its source's volume does not hold there";
  }
  return {};
}

}  // namespace platform::ntfs
