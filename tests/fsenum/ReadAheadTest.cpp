// The readers that read folders ahead of the walk must stay inside what the walk itself enters:
// never a folder it skips (excluded, a link, a mount point of the table). (Other mounts and the
// handle budget: ReadAheadPosixTest.)
#include <set>
#include <string>

#include "ReadAheadFixture.h"
#include "fsenum/SimpleEnum.h"

using fsenum::CSimpleEnum;
using treetest::Reports;

namespace {

using ReadAheadTest = treetest::ReadAheadFixture;

TEST_F(ReadAheadTest, ReadsOnlyFoldersTheWalkEnters) {
  // Every folder the walk enters holds one match, so the folders entered are those of the reports.
  const char* const entered[] = {"a", "a/b", "a/b/c", "keep", "keep/deep", "wide/0", "wide/1",
                                 "wide/2", "wide/3", "wide/4", "wide/5", "wide/6", "wide/7"};
  for (const char* d : entered) MakeFile(std::string(d) + "/x.doc");
  // Folders the walk must not enter, each with a match of its own and folders below.
  const char* const skipped[] = {"excluded/in/deeper", "a/b/Excluded2/x", "mnt/usb/inner",
                                 "wide/real/under"};
  for (const char* d : skipped) MakeFile(std::string(d) + "/no.doc");
  // Links, where the host makes them (Wine does not): a link to a folder, and one up the tree.
  MakeFolderLink("wide/link", "real");
  MakeFolderLink("a/uplink", "..");
  CSimpleEnum e;
  AddBuiltInCategories(e);
  e.AddExclusion(platform::FromFsBytes(Abs("excluded")));
  e.AddExclusion(platform::FromFsBytes(Abs("a/b/excluded2")));  // case does not matter
  e.AddExclusion(platform::FromFsBytes(Abs("wide/real")));
  e.SetMountTable(platform::MountTable({Abs("mnt/usb")}));

  Reports got;
  const std::set<std::string> read = WalkWatched(e, got);
  Reports expected;
  std::set<std::string> enteredPaths;
  for (const char* d : entered) {
    expected.push_back(std::string("Documents:") + d + "/x.doc");
    enteredPaths.insert(Abs(d));
  }
  enteredPaths.insert(Abs("mnt"));
  enteredPaths.insert(Abs("wide"));
  ASSERT_TRUE(treetest::SamePaths(expected, got));
  for (const auto& r : read) EXPECT_TRUE(enteredPaths.count(r)) << "read ahead, not entered: " << r;
  // And the readers did work: every folder below the root was read ahead of the walk.
  for (const auto& p : enteredPaths) EXPECT_TRUE(read.count(p)) << "not read ahead: " << p;
}

}  // namespace
