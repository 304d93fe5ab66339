#pragma once
// Folders the user chose to scan in place of the system's drives (quorvex-scan --root, the test
// program's roots). Each is scanned as if it were a drive's root; what sets it apart from a drive
// is the scanner's business, not the system's: the exclusions spare it (engine/Exclusions.h,
// RootKind::ChosenFolder), and one folder inside another is scanned with the outer one.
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

}  // namespace engine
