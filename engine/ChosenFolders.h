#pragma once
// Folders the user chose to scan in place of the system's drives (quorvex-scan --root, the test
// program's roots). Each is scanned as if it were a drive's root; what sets it apart from a drive
// is the scanner's business, not the system's: the exclusions spare it (engine/Exclusions.h,
// RootKind::ChosenFolder), and one folder inside another is scanned with the outer one.
#include <string>
#include <vector>

#include "engine/Exclusions.h"
#include "platform/Drives.h"

namespace scan {

// A drive list of chosen folders, to put in force with platform::SetDriveList. Each folder is
// described by the system (platform::DriveForFolder) and listed as a fixed drive: the manager
// scans only fixed drives, and the user asked for this one whatever its mount. Drives() gives them
// in the order given; FileSystemName asks the system.
class ChosenFolderList : public platform::IDriveList {
 public:
  explicit ChosenFolderList(std::vector<platform::Drive> folders);
  std::vector<platform::Drive> Drives() override;
  std::wstring FileSystemName(const platform::Drive& drive) override;

 private:
  std::vector<platform::Drive> m_folders;
};

// How the roots of this drive list are scanned: ChosenFolder for a ChosenFolderList (or a list
// made from one), Drive for any other.
RootKind RootKindOf(const platform::IDriveList& list);

// Drops a chosen folder that lies inside another on the same mount, since the walk of the outer
// one covers it (a folder on another mount below it is not covered: the walk stops at mount
// points). The same folder twice is kept once. The order is kept.
void DropNestedFolders(std::vector<platform::Drive>& folders);

}  // namespace scan
