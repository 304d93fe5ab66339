// Chosen folders with real mounts below them: an ext4 image on a loop device, bind mounts and a
// tmpfs, made in a mount namespace of the test's own so that no other process sees them and none
// outlives the test, however it ends.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ScanHarness.h"
#include "engine/ChosenFolders.h"
#include "engine/EnumMgr.h"
#include "platform/Drives.h"
#include "platform/Text.h"
#include "scan/ScanEvents.h"
#include "tests/support/PrivateMounts.h"

namespace {

using testing_manager::PathsOf;
using testing_manager::RecordLog;
using testing_manager::ScanRun;
using testing_manager::TempTree;

const std::wstring kSep = L" \u2014 ";

using test_support::Mounts;
using test_support::MountsImpossible;
using test_support::ReadAll;
using test_support::Shell;

class NestedMountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scan::IsIdle());
    if (const std::string why = MountsImpossible(); !why.empty()) GTEST_SKIP() << why;
    log = t.Root() / "commands.log";
    mounts = std::make_unique<Mounts>(log);

    // nest/ holds files of its own, an ext4 volume at disk/ and, at ram/, a tmpfs; bind/ shows a
    // folder of the volume again and subbind/ a folder of nest/ itself: every file is there once.
    t.File("nest/top.doc", 10);
    t.File("nest/sub/s.doc", 20);
    const auto image = t.Root() / "disk.img";
    std::ofstream(image).close();
    std::filesystem::resize_file(image, 16 << 20);
    if (Shell("mkfs.ext4 -q -F '" + image.string() + "'", log) != 0)
      GTEST_SKIP() << "mkfs.ext4 failed: " << ReadAll(log);
    if (!mounts->Mount("-o loop '" + image.string() + "'", Nest() / "disk"))
      GTEST_SKIP() << "a loop mount is impossible here: " << ReadAll(log);
    t.File("nest/disk/a.doc", 30);
    t.File("nest/disk/pics/p.jpg", 40);
    ASSERT_TRUE(mounts->Mount("--bind '" + (Nest() / "disk/pics").string() + "'", Nest() / "bind"))
        << ReadAll(log);
    ASSERT_TRUE(mounts->Mount("--bind '" + (Nest() / "sub").string() + "'", Nest() / "subbind"))
        << ReadAll(log);
    ASSERT_TRUE(mounts->Mount("-t tmpfs -o size=1m tmpfs", Nest() / "ram")) << ReadAll(log);
    t.File("nest/ram/r.doc", 50);
    RecordLog::Instance().Clear();
  }
  void TearDown() override {
    engine::WaitManagerThreads();
    mounts.reset();  // before the tree goes
  }

  std::filesystem::path Nest() const { return t.Root() / "nest"; }
  std::wstring W(const std::string& relative) const {
    return platform::FromFsBytes((t.Root() / relative).string());
  }

  TempTree t{"nested"};
  std::filesystem::path log;
  std::unique_ptr<Mounts> mounts;
};

// What each scan of chosen folders reports, and what it counts and records as left out.
TEST_F(NestedMountsTest, MountsBelowChosenFoldersAreScannedOnceOrCountedAsLeftOut) {
  struct Case {
    const char* name;
    std::vector<std::string> roots;  // below the tree
    bool oneFileSystem;
    std::multiset<std::string> files;
    // (mount point, reason) of each mount left out, all below nest/.
    std::vector<std::pair<std::string, std::wstring>> leftOut;
  };
  const std::multiset<std::string> all = {"nest/top.doc", "nest/sub/s.doc", "nest/disk/a.doc",
                                          "nest/disk/pics/p.jpg"};
  const Case cases[] = {
      {"the volume below the folder is scanned, the tmpfs left out, the binds not again",
       {"nest"}, false, all, {{"nest/ram", L"tmpfs, a RAM disk"}}},
      {"a chosen folder inside the volume is scanned with it",
       {"nest/disk/pics", "nest"}, false, all, {{"nest/ram", L"tmpfs, a RAM disk"}}},
      {"the volume given as a root of its own is scanned once",
       {"nest", "nest/disk"}, false, all, {{"nest/ram", L"tmpfs, a RAM disk"}}},
      {"one file system: every mount below is left out, a bind of the folder's own files not",
       {"nest"}, true, {"nest/top.doc", "nest/sub/s.doc"},
       {{"nest/bind", L"ext4, another file system"},
        {"nest/disk", L"ext4, another file system"},
        {"nest/ram", L"tmpfs, another file system"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordLog::Instance().Clear();
    std::vector<platform::Drive> folders;
    for (const std::string& root : c.roots) folders.push_back(platform::DriveForFolder(W(root)));
    engine::DropNestedFolders(folders);  // as quorvex-scan does
    engine::ScanRoots roots = engine::ChosenFolderRoots(std::move(folders));
    roots.oneFileSystem = c.oneFileSystem;
    roots.statistics = std::make_shared<engine::ScanStatistics>();
    ScanRun run(roots);
    run.RunToEnd();

    std::multiset<std::wstring> expected;
    for (const std::string& f : c.files) expected.insert(W(f));
    EXPECT_EQ(PathsOf(run.files), expected);
    EXPECT_EQ(roots.statistics->Summary().leftOutMounts, c.leftOut.size());
    std::vector<std::wstring> records;
    for (const auto& [point, reason] : c.leftOut)
      records.push_back(W("nest") + kSep + L"Mount is left out: " + W(point) + L" (" + reason + L")");
    EXPECT_EQ(RecordLog::Instance().Matching(L"Mount is left out: "), records);
    EXPECT_EQ(RecordLog::Instance().Matching(L"Folder cannot be read: "), std::vector<std::wstring>{});
  }
}

// The volume below the folder gets a worker of its own, as a drive: its type record, and the
// drive's rules (its own trash left out).
TEST_F(NestedMountsTest, AFixedDriveBelowAFolderIsScannedAsADrive) {
  t.File("nest/disk/.Trash/old.doc", 5);
  engine::ScanRoots roots = engine::ChosenFolderRoots({platform::DriveForFolder(W("nest"))});
  roots.statistics = std::make_shared<engine::ScanStatistics>();
  ScanRun run(roots);
  run.RunToEnd();

  EXPECT_EQ(PathsOf(run.files).count(W("nest/disk/a.doc")), 1u);
  EXPECT_EQ(PathsOf(run.files).count(W("nest/disk/.Trash/old.doc")), 0u);
  EXPECT_EQ(RecordLog::Instance().Matching(L"Type of " + W("nest/disk") + L" is DRIVE_FIXED").size(), 1u);
  EXPECT_EQ(RecordLog::Instance().Matching(L"2 working threads were created").size(), 1u);
  EXPECT_EQ(RecordLog::Instance().Matching(W("nest/disk") + kSep + L"File system of " + W("nest/disk") +
                                           L" is ext4").size(),
            1u);
  EXPECT_EQ(RecordLog::Instance().Matching(W("nest/disk") + kSep + L"Exclusion filter is added: " +
                                           W("nest/disk/.Trash")).size(),
            1u);
  EXPECT_EQ(roots.statistics->Summary().excludedFolders, 1u);
}

// An NTFS volume below the folder is a drive like any other: its file table is read, as the
// drive rules choose for a whole NTFS volume at its mount point, and its files count once.
TEST_F(NestedMountsTest, AnNtfsVolumeBelowAFolderIsReadThroughItsFileTable) {
  const auto image = t.Root() / "win.img";
  const auto populate = t.Root() / "populate.sh";
  std::ofstream(populate) << "#!/bin/sh\nmkdir -p dir && head -c 60 /dev/zero >w.doc && "
                             "head -c 70 /dev/zero >dir/w.jpg\n";
  std::filesystem::permissions(populate, std::filesystem::perms::owner_all);
  const int made = Shell("bash '" + std::string(QUORVEX_SOURCE_DIR) +
                             "/tests/fixtures/make-ntfs-image.sh' '" + image.string() + "' '" +
                             (t.Root() / "fill").string() + "' '" + populate.string() + "'",
                         log);
  if (made == 77) GTEST_SKIP() << "no NTFS tools or FUSE here: " << ReadAll(log);
  ASSERT_EQ(made, 0) << ReadAll(log);
  if (!mounts->Mount("-t ntfs-3g -o ro '" + image.string() + "'", Nest() / "win"))
    GTEST_SKIP() << "ntfs-3g cannot mount here: " << ReadAll(log);
  RecordLog::Instance().Clear();

  engine::ScanRoots roots = engine::ChosenFolderRoots({platform::DriveForFolder(W("nest"))});
  ScanRun run(roots);
  run.RunToEnd();

  const std::multiset<std::wstring> files = PathsOf(run.files);
  EXPECT_EQ(files.count(W("nest/win/w.doc")), 1u);
  EXPECT_EQ(files.count(W("nest/win/dir/w.jpg")), 1u);
  EXPECT_EQ(files.count(W("nest/disk/a.doc")), 1u);
  EXPECT_EQ(RecordLog::Instance().Matching(W("nest/win") + kSep + L"File system of " +
                                           W("nest/win") + L" is NTFS").size(),
            1u);
  EXPECT_EQ(RecordLog::Instance().Matching(L"MFT enumeration is started").size(), 1u);
  EXPECT_EQ(RecordLog::Instance().Matching(L"the directory walk is used instead").size(), 0u);
}

}  // namespace
