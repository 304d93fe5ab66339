#pragma once
// Folders the user chose to scan in place of the system's drives (quorvex-scan --root, the test
// program's roots). Each is scanned as if it were a drive's root; what sets it apart from a drive
// is the scanner's business, not the system's: the exclusions spare it (engine/Exclusions.h,
// RootKind::ChosenFolder), one folder inside another is scanned with the outer one, and the fixed
// drives mounted below it are scanned as drives of their own, as du and find go on into them.
#include <functional>
#include <string>
#include <vector>

#include "engine/ScanRoots.h"
#include "platform/Drives.h"

namespace engine {

// The roots of a scan of chosen folders, in the order given. Each folder is described by the
// system (platform::DriveForFolder) and listed as a fixed drive: the manager scans only fixed
// drives, and the user asked for this one whatever its mount. File-system names come from the
// system.
ScanRoots ChosenFolderRoots(std::vector<platform::Drive> folders);

// Drops a chosen folder that lies inside another on the same mount, since the walk of the outer
// one covers it (a folder on another mount below it is not covered: the walk stops at mount
// points). The same folder twice is kept once. The order is kept.
void DropNestedFolders(std::vector<platform::Drive>& folders);

// A mount below a chosen folder that the scan does not enter.
struct LeftOutMount {
  std::wstring folder;    // the chosen folder it lies below
  platform::Drive mount;  // root = mount point
  std::wstring reason;    // its type and why: "tmpfs, a RAM disk"
};

// A root whose files another root's walk reaches already (a bind mount of a folder that is
// scanned anyway, a second mount of a scanned volume, a chosen folder inside a mounted drive).
struct CoveredRoot {
  std::wstring root;
  std::wstring by;  // the root that scans its files
};

struct FoldersAndMounts {
  std::vector<platform::Drive> folders;  // the chosen folders to scan, in the order given
  std::vector<platform::Drive> drives;   // the fixed drives mounted below them, in path order
  std::vector<LeftOutMount> leftOut;     // in path order, each mount point once
  std::vector<CoveredRoot> covered;
};

// What a scan of the chosen folders scans once the mounts below them are looked at (`below`
// lists them: platform::IDriveList::DrivesBelow).
//   - A fixed drive mounted below a folder is scanned as a drive of its own; with
//     `oneFileSystem` none is, and every mount below a folder is left out.
//   - Every other mount below a folder is left out by the drive rules: a removable, network or
//     optical drive, a RAM disk, a pseudo file system.
//   - Each file once: a root (a chosen folder or a mount) whose volume subtree another root's
//     walk reaches is dropped; of two roots that show the same subtree the first is kept, chosen
//     folders before mounts. A walk stops at mount points, so what lies behind one is not reached
//     (a folder bound onto itself stays a root). A mount left out whose files are scanned
//     through another root is not left out. Roots whose device is unknown (0:0) cover nothing
//     and are covered by nothing.
FoldersAndMounts AddMountsBelow(
    std::vector<platform::Drive> folders, bool oneFileSystem,
    const std::function<std::vector<platform::Drive>(const platform::Drive&)>& below);

}  // namespace engine
