#pragma once
// Whether the volume read from a mount's source is the volume the mount shows.
//
// The source is opened by its name, and the name may have been pointed at another volume since
// the mount was made (an image file renamed over, or replaced by a link): the mount keeps the
// file it opened, the name gives the other one. The file table read from it would then describe
// another volume's files.
//
// Contract
//   - NotTheMountedVolume(drive, opened, volumeBytes, names): `opened` is the fstat of the
//     descriptor the volume is read from, `volumeBytes` the size its file system gives itself and
//     `names` a reader of its table. Returns what differs from the mount, as text for a record; empty when nothing does.
//   - A mount by the kernel or by fuseblk names its block device by number: the device opened
//     must be that one, and nothing else is asked.
//   - Any other mount (ntfs-3g on an image file: an anonymous device number) is asked through its
//     mount point, without following links: its root must be the mount's own directory and carry
//     the root's record number (ntfs-3g and ntfs3 show record numbers as inode numbers), the
//     file system's size must be the volume's, and for up to kCheckedEntries entries of its root
//     (not mount points of other mounts, nor the file system's own files, which every volume
//     has) the record of that number must be in use and carry the same name with the root as its
//     parent.
//   - Cheap: one directory read and a few lookups on the mount, a few records of the table.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Drives.h"
#include "platform/common/TableNames.h"

namespace platform::ntfs {

inline constexpr std::size_t kCheckedEntries = 8;

std::wstring NotTheMountedVolume(const Drive& drive, const struct stat& opened,
                                 std::uint64_t volumeBytes, TableNames& names);

}  // namespace platform::ntfs
