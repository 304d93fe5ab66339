#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ChosenFolders.h"

namespace {

platform::Drive FolderOn(const wchar_t* root, const wchar_t* mountPoint) {
  platform::Drive d;
  d.root = root;
  d.mountPoint = mountPoint;
  return d;
}

std::vector<std::wstring> RootsOf(const std::vector<platform::Drive>& drives) {
  std::vector<std::wstring> roots;
  for (const auto& d : drives) roots.push_back(d.root);
  return roots;
}

// Folders given by the user: one inside another is covered by the outer one's walk, unless a
// mount point lies between them.
TEST(ChosenFolders, NestedChosenFoldersScanTheOuterOneOnly) {
  std::vector<platform::Drive> drives = {
      FolderOn(L"/home/ann/Photos", L"/home"),      FolderOn(L"/home/ann", L"/home"),
      FolderOn(L"/home/ann/Photos/2024", L"/home"), FolderOn(L"/home/ann/usb", L"/home/ann/usb"),
      FolderOn(L"/home/annex", L"/home"),           FolderOn(L"/home/ann", L"/home"),
  };
  scan::DropNestedFolders(drives);
  EXPECT_EQ(RootsOf(drives),
            (std::vector<std::wstring>{L"/home/ann", L"/home/ann/usb", L"/home/annex"}));
}

// The list hands its folders to the manager as fixed drives, whatever their mounts are, and its
// roots (and those of a list made from it) are scanned as chosen folders; no other list's are.
TEST(ChosenFolders, ListGivesFixedDrivesScannedAsChosenFolders) {
  platform::Drive cd = FolderOn(L"/media/cd/photos", L"/media/cd");
  cd.type = platform::DriveType::CdRom;
  scan::ChosenFolderList list({FolderOn(L"/srv/b", L"/"), cd});
  const auto drives = list.Drives();
  EXPECT_EQ(RootsOf(drives), (std::vector<std::wstring>{L"/srv/b", L"/media/cd/photos"}));
  for (const auto& d : drives) EXPECT_EQ(d.type, platform::DriveType::Fixed) << d.root;
  EXPECT_EQ(scan::RootKindOf(list), scan::RootKind::ChosenFolder);

  struct Gated : scan::ChosenFolderList {
    using ChosenFolderList::ChosenFolderList;
  } gated(std::vector<platform::Drive>{});
  EXPECT_EQ(scan::RootKindOf(gated), scan::RootKind::ChosenFolder);
  EXPECT_EQ(scan::RootKindOf(platform::SystemDriveList()), scan::RootKind::Drive);
}

}  // namespace
