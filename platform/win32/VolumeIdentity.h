#pragma once
// Whether the file table read from "\\.\X:" is the table of what drive X: shows.
//
// "\\.\X:" names the volume under the drive letter, but the drive's root need not be that
// volume's root: a drive made with subst, or a folder given a letter, shows a folder of the
// volume, and its table would describe the whole volume. So the drive itself is asked, through
// its root: the root must carry the root directory's record number, and a few entries of the root
// must be the records of that number, in use, carrying the same name with the root as their
// parent. Windows gives an NTFS file's record number (with its sequence number in the high 16
// bits) as the file index of GetFileInformationByHandle.
//
// Contract
//   - NotTheDrivesVolume(root, names): `root` is the drive's root ("X:\"), `names` a reader of the
//     table. Returns what differs, as text for a record; empty when nothing does.
//   - The volume's serial number is not compared: a folder given a letter shares its volume's
//     serial, so it tells nothing that the records do not, and Wine makes one up.
//   - Cheap: the root and up to kCheckedEntries of its entries opened, a few records read.
#include <cstddef>
#include <string>

#include "platform/common/TableNames.h"

namespace platform::ntfs {

inline constexpr std::size_t kCheckedEntries = 8;

std::wstring NotTheDrivesVolume(const std::wstring& root, TableNames& names);

}  // namespace platform::ntfs
