#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "fsenum/StatAhead.h"
#include "fsenum/testing/StatAheadProbe.h"
#include "platform/Directory.h"

namespace {

using fsenum::StatAhead;
using fsenum::StatAheadProbe;

// Two folders holding files of the same names, "f<i>.jpg", whose sizes tell folder and file apart.
struct StatAheadTest : testing::Test {
  static constexpr int kFiles = 60;
  std::string root;

  void SetUp() override {
    char tmpl[] = "/tmp/quorvex-ahead-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    for (const char* folder : {"a", "b"}) {
      ASSERT_EQ(mkdir(Folder(folder).c_str(), 0755), 0);
      MakeFiles(folder);
    }
  }
  void MakeFiles(const char* folder) const {
    for (int i = 0; i < kFiles; ++i) {
      const int fd = open((Folder(folder) + "/" + Name(i)).c_str(), O_WRONLY | O_CREAT, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(ftruncate(fd, Size(folder, i)), 0);
      close(fd);
    }
  }
  void TearDown() override {
    const std::string cmd = "rm -rf '" + root + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "could not remove " << root;
  }

  std::string Folder(const char* folder) const { return root + "/" + folder; }
  static std::string Name(int i) { return "f" + std::to_string(i) + ".jpg"; }
  static off_t Size(const char* folder, int i) { return (folder[0] == 'a' ? 1000 : 5000) + i; }

  static void Fill(StatAhead::Batch& batch, int files) {
    batch.Clear();
    for (int i = 0; i < files; ++i) EXPECT_EQ(batch.AddFile(batch.Add(Name(i))), static_cast<std::uint32_t>(i));
  }
  void RemoveFiles(const char* folder) const {
    for (int i = 0; i < kFiles; ++i) unlink((Folder(folder) + "/" + Name(i)).c_str());
  }
  static bool WaitIdle(StatAhead& ahead) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!StatAheadProbe::Idle(ahead)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
};

// What the helper read is what the walk gets, file by file, even once the files are gone; where
// nothing was handed over the walk reads for itself and sees they are gone.
TEST_F(StatAheadTest, TheWalkGetsWhatWasReadAheadForEachFile) {
  struct Case {
    const char* what;
    bool helper;
    int files;
    int takenFirst;  // by the walk, before it lets the helper finish
    bool readAhead;  // whether the rest was read ahead
  };
  const Case cases[] = {
      {"helper reads all", true, kFiles, 0, true},
      {"walk takes some, helper the rest", true, kFiles, 25, true},
      {"too few to hand over", true, static_cast<int>(StatAhead::kMinShared) - 1, 0, false},
      {"no helper", false, kFiles, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeFiles("a");
    {
      StatAhead ahead(c.helper);
      ASSERT_EQ(StatAheadProbe::HasHelper(ahead), c.helper);
      platform::Directory dir;
      ASSERT_TRUE(dir.OpenPath(Folder("a")));
      StatAhead::Batch batch;
      Fill(batch, c.files);
      ahead.Publish(batch, dir);
      platform::FileStat st;
      for (int i = 0; i < c.takenFirst; ++i) {
        ASSERT_TRUE(batch.Take(i, dir, st));
        EXPECT_EQ(st.size, Size("a", i));
      }
      ASSERT_TRUE(WaitIdle(ahead));
      RemoveFiles("a");
      for (int i = c.takenFirst; i < c.files; ++i) {
        const bool ok = batch.Take(i, dir, st);
        EXPECT_EQ(ok, c.readAhead) << Name(i);
        if (ok) {
          EXPECT_EQ(st.type, platform::EntryType::File);
          EXPECT_EQ(st.size, Size("a", i)) << Name(i);
        }
      }
      ahead.Close(batch);
    }
  }
}

// The helper reads through a handle of its own: the walk's directory object may open another
// folder (whose handle is likely to get the same number) while the helper is still to read.
TEST_F(StatAheadTest, TheHelperKeepsReadingTheFolderItWasGiven) {
  StatAhead ahead;
  if (!StatAheadProbe::HasHelper(ahead)) GTEST_SKIP() << "one core: no helper";
  platform::Directory dir;
  ASSERT_TRUE(dir.OpenPath(Folder("a")));
  StatAhead::Batch batch;
  Fill(batch, kFiles);
  ahead.Publish(batch, dir);
  ASSERT_TRUE(dir.OpenPath(Folder("b")));
  ASSERT_TRUE(WaitIdle(ahead));
  RemoveFiles("b");
  platform::FileStat st;
  for (int i = 0; i < kFiles; ++i) {
    ASSERT_TRUE(batch.Take(i, dir, st)) << Name(i);
    EXPECT_EQ(st.size, Size("a", i)) << Name(i);
  }
  ahead.Close(batch);
}

// Batches published, partly taken and closed in quick turns, over two folders, with the batch
// reused each time: no attributes of an earlier turn, or of the other folder, ever come back.
// (Under the thread sanitizer this also checks the hand-over between the walk and the helper.)
TEST_F(StatAheadTest, ReusedBatchesNeverGiveAnEarlierTurnsAttributes) {
  StatAhead ahead;
  platform::Directory a, b;
  ASSERT_TRUE(a.OpenPath(Folder("a")));
  ASSERT_TRUE(b.OpenPath(Folder("b")));
  StatAhead::Batch batch;
  for (int turn = 0; turn < 400; ++turn) {
    const bool inA = turn % 2 == 0;
    platform::Directory& dir = inA ? a : b;
    const int files = 4 + turn % (kFiles - 3);
    Fill(batch, files);
    ahead.Publish(batch, dir);
    const int taken = turn % 3 == 0 ? files : (turn * 7) % files;
    platform::FileStat st;
    for (int i = 0; i < taken; ++i) {
      ASSERT_TRUE(batch.Take(i, dir, st)) << "turn " << turn << " " << Name(i);
      ASSERT_EQ(st.size, Size(inA ? "a" : "b", i)) << "turn " << turn << " " << Name(i);
    }
    ahead.Close(batch);
  }
}

TEST_F(StatAheadTest, KnownAttributesAreGivenAsTheyAre) {
  StatAhead ahead;
  platform::Directory dir;
  ASSERT_TRUE(dir.OpenPath(Folder("a")));
  StatAhead::Batch batch;
  Fill(batch, kFiles - 1);
  platform::FileStat known;
  known.type = platform::EntryType::File;
  known.size = 77;
  const std::uint32_t last = batch.AddFile(batch.Add("gone.jpg"), &known);
  ahead.Publish(batch, dir);
  ASSERT_TRUE(WaitIdle(ahead));
  platform::FileStat st;
  ASSERT_TRUE(batch.Take(last, dir, st));
  EXPECT_EQ(st.size, 77);
  ASSERT_TRUE(batch.Take(0, dir, st));
  EXPECT_EQ(st.size, Size("a", 0));
  ahead.Close(batch);
}

}  // namespace
