// DirectoryLevels with a small kept depth, so that a chain of a few folders shows the handle
// budget: which levels hold handles on the way down, how they get them back on the way up, and the
// way back by names from the last kept level when a child's ".." leads elsewhere.
#include <filesystem>
#include <string>
#include <vector>

#include "fsenum/DirectoryLevels.h"
#include "platform/Path.h"
#include "tests/fsenum/TreeFixture.h"

namespace {

using fsenum::DirectoryLevels;

class DirectoryLevelsTest : public treetest::TreeFixture {
 protected:
  // Opens root/a/b/c/d (levels 1..4) with one level kept besides the root. Each folder holds a file
  // named after it ("a.txt" in a), so that a level's handle shows which folder it names.
  void OpenChain() {
    MakeFile("a/b/c/d/d.txt");
    MakeFile("a/b/c/c.txt");
    MakeFile("a/b/b.txt");
    MakeFile("a/a.txt");
    path = root;
    ASSERT_TRUE(levels.Level(0).OpenPath(path));
    for (std::size_t depth = 0; depth < 4; ++depth) {
      path += Separator() + std::string(1, static_cast<char>('a' + depth));
      ASSERT_TRUE(levels.OpenChild(depth, path)) << path;
    }
  }
  // Closes the deepest open level (level depth + 1), keeping `path` in step.
  void CloseDeepest(std::size_t depth) {
    levels.CloseChild(depth, path);  // the checks below look at the levels' handles themselves
    path.resize(path.rfind(platform::kPathSeparatorByte));
  }
  std::vector<bool> Handles() {
    std::vector<bool> out;
    for (std::size_t i = 0; i <= 4; ++i) out.push_back(levels.Level(i).HasHandle());
    return out;
  }
  // True when level `depth` has a handle on the folder named `name` (it holds name.txt).
  bool Names(std::size_t depth, char name) {
    platform::FileStat st;
    return levels.Level(depth).StatAt(std::string(1, name) + ".txt", st);
  }

  static std::string Separator() { return std::string(1, platform::kPathSeparatorByte); }
  // Renames a folder of the tree (paths relative to the root, spelled with "/").
  void Move(const std::string& from, const std::string& to) {
    std::filesystem::rename(host_files::FsPath(Abs(from)), host_files::FsPath(Abs(to)));
  }

  DirectoryLevels levels{1};
  std::string path;
};

TEST_F(DirectoryLevelsTest, LevelsBelowTheKeptDepthLendTheirHandlesToTheirChild) {
  OpenChain();
  // Root and a are kept; b and c gave theirs to the child they opened; d, the deepest, has one.
  EXPECT_EQ(Handles(), (std::vector<bool>{true, true, false, false, true}));
  EXPECT_TRUE(Names(4, 'd'));

  CloseDeepest(3);  // d closes: c takes its handle back through d's ".."
  EXPECT_EQ(Handles(), (std::vector<bool>{true, true, false, true, false}));
  EXPECT_TRUE(Names(3, 'c'));
  CloseDeepest(2);
  EXPECT_EQ(Handles(), (std::vector<bool>{true, true, true, false, false}));
  EXPECT_TRUE(Names(2, 'b'));
  CloseDeepest(1);
  CloseDeepest(0);
  EXPECT_EQ(Handles(), (std::vector<bool>{true, false, false, false, false}));
}

TEST_F(DirectoryLevelsTest, AChildMovedAwayLeadsBackByNamesFromTheKeptLevel) {
  OpenChain();
  // d moves elsewhere while it is open: its ".." is now the root, not c. c must be found again by
  // the names "b/c" below a, the last kept level.
  ASSERT_NO_THROW(Move("a/b/c/d", "d"));
  CloseDeepest(3);
  EXPECT_TRUE(levels.Level(3).HasHandle());
  EXPECT_TRUE(Names(3, 'c'));
  EXPECT_FALSE(Names(3, 'd'));

  // The same one level higher: c moves away while open; b is found by the name "b" below a.
  ASSERT_NO_THROW(Move("a/b/c", "c"));
  CloseDeepest(2);
  EXPECT_TRUE(levels.Level(2).HasHandle());
  EXPECT_TRUE(Names(2, 'b'));
}

TEST_F(DirectoryLevelsTest, AParentWithoutItsHandleOpensItsNextChildByNames) {
  MakeFile("a/b/c/d/d.txt");
  MakeFile("a/b/e/e.txt");
  path = root;
  ASSERT_TRUE(levels.Level(0).OpenPath(path));
  path += Separator() + "a";
  ASSERT_TRUE(levels.OpenChild(0, path));
  path += Separator() + "b";
  ASSERT_TRUE(levels.OpenChild(1, path));
  path += Separator() + "c";
  ASSERT_TRUE(levels.OpenChild(2, path));
  // c moves away and a copy of b's old place comes back only later: b cannot be found again now.
  ASSERT_NO_THROW(Move("a/b", "b-away"));
  ASSERT_NO_THROW(Move("b-away/c", "c"));
  CloseDeepest(2);
  EXPECT_FALSE(levels.Level(2).HasHandle()) << "b's place is empty";
  // b comes back; its next child e is reached by the names "b/e" below a.
  ASSERT_NO_THROW(Move("b-away", "a/b"));
  path += Separator() + "e";
  ASSERT_TRUE(levels.OpenChild(2, path));
  EXPECT_TRUE(Names(3, 'e'));
  CloseDeepest(2);
  EXPECT_TRUE(levels.Level(2).HasHandle());
}

}  // namespace
