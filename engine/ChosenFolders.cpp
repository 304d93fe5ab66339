#include "engine/ChosenFolders.h"

#include "platform/Mounts.h"
#include "platform/Text.h"

namespace scan {

ChosenFolderList::ChosenFolderList(std::vector<platform::Drive> folders)
    : m_folders(std::move(folders)) {
  for (platform::Drive& folder : m_folders) folder.type = platform::DriveType::Fixed;
}

std::vector<platform::Drive> ChosenFolderList::Drives() { return m_folders; }

std::wstring ChosenFolderList::FileSystemName(const platform::Drive& drive) {
  return platform::SystemDriveList().FileSystemName(drive);
}

RootKind RootKindOf(const platform::IDriveList& list) {
  return dynamic_cast<const ChosenFolderList*>(&list) ? RootKind::ChosenFolder : RootKind::Drive;
}

void DropNestedFolders(std::vector<platform::Drive>& folders) {
  std::vector<platform::Drive> kept;
  for (const platform::Drive& d : folders) {
    bool nested = false;
    for (const platform::Drive& other : folders) {
      if (&other == &d || other.mountPoint != d.mountPoint) continue;
      const std::string inner = platform::ToFsBytes(d.root), outer = platform::ToFsBytes(other.root);
      // The same folder twice is kept once: the first one.
      if (inner == outer ? &other < &d : platform::PathIsAtOrBelow(inner, outer)) nested = true;
    }
    if (!nested) kept.push_back(d);
  }
  folders = std::move(kept);
}

}  // namespace scan
