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
  engine::DropNestedFolders(drives);
  EXPECT_EQ(RootsOf(drives),
            (std::vector<std::wstring>{L"/home/ann", L"/home/ann/usb", L"/home/annex"}));
}

// Chosen folders reach the manager as fixed drives, whatever their mounts are, in the order given,
// and are scanned as chosen folders; a scan of the system's drives is not.
TEST(ChosenFolders, RootsAreFixedDrivesScannedAsChosenFolders) {
  platform::Drive cd = FolderOn(L"/media/cd/photos", L"/media/cd");
  cd.type = platform::DriveType::CdRom;
  const engine::ScanRoots roots = engine::ChosenFolderRoots({FolderOn(L"/srv/b", L"/"), cd});
  ASSERT_TRUE(roots.roots.has_value());
  EXPECT_EQ(RootsOf(*roots.roots), (std::vector<std::wstring>{L"/srv/b", L"/media/cd/photos"}));
  for (const auto& d : *roots.roots) EXPECT_EQ(d.type, platform::DriveType::Fixed) << d.root;
  EXPECT_EQ(roots.kind, engine::RootKind::ChosenFolder);
  EXPECT_EQ(roots.volumes, nullptr) << "file-system names come from the system";

  EXPECT_EQ(engine::ChosenFolderRoots({}).kind, engine::RootKind::ChosenFolder);
  EXPECT_EQ(engine::ScanRoots{}.kind, engine::RootKind::Drive);
  EXPECT_FALSE(engine::ScanRoots{}.roots.has_value()) << "the system's drives, listed by the manager";
}

}  // namespace
