/*
 * Prepares folders picked by the user as scan roots: one function removes overlaps, the other
 * wraps the list for the scan manager.
 */
#include "engine/ChosenFolders.h"

#include "platform/Mounts.h"
#include "platform/Text.h"

namespace engine {

ScanRoots ChosenFolderRoots(std::vector<platform::Drive> folders) {
  for (platform::Drive& folder : folders) folder.type = platform::DriveType::Fixed;
  ScanRoots roots;
  roots.roots = std::move(folders);
  roots.kind = RootKind::ChosenFolder;
  return roots;
}

void DropNestedFolders(std::vector<platform::Drive>& folders) {
  // Survivors go to a separate list because the address comparisons below need every element of
  // `folders` in place. On one mount, /a, /a/b, /a leaves only the first /a.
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

}  // namespace engine
