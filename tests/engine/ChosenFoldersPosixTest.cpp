#include <gtest/gtest.h>

#include <map>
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

// A mount or a chosen folder as the system describes it.
platform::Drive On(const wchar_t* root, const wchar_t* mountPoint, std::uint32_t major,
                   std::uint32_t minor, const char* volumeRoot, const char* fsType = "ext4",
                   platform::DriveType type = platform::DriveType::Fixed) {
  platform::Drive d = FolderOn(root, mountPoint);
  d.volumeId = (std::uint64_t{major} << 32) | minor;  // only compared for equality
  d.volumeRoot = volumeRoot;
  d.fsType = fsType;
  d.type = type;
  return d;
}

// What is scanned of chosen folders and the mounts below them, each file once; the mount table's
// cases that a test cannot mount (other kinds of drives, mounts behind mount points, devices
// unknown to a fake list). Real loop, bind and tmpfs mounts: NestedMountsTest.
TEST(ChosenFolders, MountsBelowChosenFoldersEachFileOnce) {
  using platform::DriveType;
  struct Case {
    const char* name;
    std::vector<platform::Drive> folders;
    std::map<std::wstring, std::vector<platform::Drive>> below;
    bool oneFileSystem;
    std::vector<std::wstring> folderRoots, driveRoots;
    std::vector<std::pair<std::wstring, std::wstring>> leftOut;  // mount point, reason
    std::vector<std::pair<std::wstring, std::wstring>> covered;  // root, by
  };
  const platform::Drive n = On(L"/x/n", L"/", 8, 1, "/");
  const Case cases[] = {
      {"a folder bound onto itself is reached only through its own mount point",
       {n}, {{L"/x/n", {On(L"/x/n/self", L"/x/n/self", 8, 1, "/x/n/self")}}}, false,
       {L"/x/n"}, {L"/x/n/self"}, {}, {}},
      {"a bind of what lies behind another mount point is not reached by the folder's walk",
       {n}, {{L"/x/n", {On(L"/x/n/b", L"/x/n/b", 8, 1, "/x/n/m"),
                        On(L"/x/n/m", L"/x/n/m", 8, 2, "/")}}}, false,
       {L"/x/n"}, {L"/x/n/b", L"/x/n/m"}, {}, {}},
      {"two binds of one folder from elsewhere: the first in path order is scanned",
       {n}, {{L"/x/n", {On(L"/x/n/b1", L"/x/n/b1", 8, 5, "/data"),
                        On(L"/x/n/b2", L"/x/n/b2", 8, 5, "/data")}}}, false,
       {L"/x/n"}, {L"/x/n/b1"}, {}, {{L"/x/n/b2", L"/x/n/b1"}}},
      {"a chosen folder that shows a folder of another chosen folder is scanned with it",
       {n, On(L"/srv/m", L"/srv/m", 8, 1, "/x/n/sub")}, {}, false,
       {L"/x/n"}, {}, {}, {{L"/srv/m", L"/x/n"}}},
      {"the drive rules leave other kinds out, each with its reason",
       {n}, {{L"/x/n", {On(L"/x/n/cd", L"/x/n/cd", 11, 0, "/", "iso9660", DriveType::CdRom),
                        On(L"/x/n/net", L"/x/n/net", 0, 41, "/", "nfs4", DriveType::Remote),
                        On(L"/x/n/p", L"/x/n/p", 0, 5, "/", "proc", DriveType::NoRootDir),
                        On(L"/x/n/usb", L"/x/n/usb", 8, 33, "/", "vfat", DriveType::Removable)}}},
       false, {L"/x/n"}, {},
       {{L"/x/n/cd", L"iso9660, an optical drive"}, {L"/x/n/net", L"nfs4, a network drive"},
        {L"/x/n/p", L"proc, not a drive"}, {L"/x/n/usb", L"vfat, a removable drive"}}, {}},
      {"a bind of the folder's own files behind a tmpfs is scanned with the folder",
       {n}, {{L"/x/n", {On(L"/x/n/ram", L"/x/n/ram", 0, 30, "/", "tmpfs", DriveType::RamDisk),
                        On(L"/x/n/ram/in", L"/x/n/ram/in", 8, 1, "/x/n/sub")}}}, false,
       {L"/x/n"}, {}, {{L"/x/n/ram", L"tmpfs, a RAM disk"}}, {{L"/x/n/ram/in", L"/x/n"}}},
      {"folders a fake list describes (device 0:0) never cover one another",
       {FolderOn(L"/a", L"/a"), FolderOn(L"/b", L"/b")}, {}, false, {L"/a", L"/b"}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const engine::FoldersAndMounts got = engine::AddMountsBelow(
        c.folders, c.oneFileSystem, [&c](const platform::Drive& folder) {
          auto it = c.below.find(folder.root);
          return it == c.below.end() ? std::vector<platform::Drive>{} : it->second;
        });
    EXPECT_EQ(RootsOf(got.folders), c.folderRoots);
    EXPECT_EQ(RootsOf(got.drives), c.driveRoots);
    std::vector<std::pair<std::wstring, std::wstring>> leftOut, covered;
    for (const auto& m : got.leftOut) {
      leftOut.emplace_back(m.mount.root, m.reason);
      EXPECT_EQ(m.folder, L"/x/n");
    }
    for (const auto& r : got.covered) covered.emplace_back(r.root, r.by);
    EXPECT_EQ(leftOut, c.leftOut);
    EXPECT_EQ(covered, c.covered);
  }
}

}  // namespace
