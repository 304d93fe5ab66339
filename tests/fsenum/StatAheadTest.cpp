#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "fsenum/StatAhead.h"
#include "fsenum/testing/StatAheadProbe.h"
#include "platform/Directory.h"
#include "platform/testing/DirectoryProbe.h"
#include "scan/ScanEvents.h"
#include "tests/support/HostFiles.h"
#include "tests/support/WaitUntil.h"

namespace {

using fsenum::StatAhead;
using fsenum::StatAheadProbe;
namespace stdfs = std::filesystem;

// Two folders holding files of the same names, "f<i>.jpg", whose sizes tell folder and file apart.
struct StatAheadTest : testing::Test {
  static constexpr int kFiles = 60;
  stdfs::path root;

  void SetUp() override {
    root = host_files::MakeTempFolder("quorvex-ahead");
    for (const char* folder : {"a", "b"}) {
      ASSERT_TRUE(stdfs::create_directory(root / folder));
      MakeFiles(folder);
    }
  }
  void MakeFiles(const char* folder) const {
    for (int i = 0; i < kFiles; ++i) {
      const stdfs::path file = root / folder / Name(i);
      ASSERT_TRUE(host_files::WriteBytes(file, ""));
      std::error_code ec;
      stdfs::resize_file(file, static_cast<std::uintmax_t>(Size(folder, i)), ec);
      ASSERT_FALSE(ec) << ec.message();
    }
  }
  void TearDown() override {
    std::error_code ec;
    stdfs::remove_all(root, ec);
    if (ec) ADD_FAILURE() << "could not remove " << root << ": " << ec.message();
  }

  // The folder's path in the file system's byte form, as platform::Directory takes it.
  std::string Folder(const char* folder) const { return host_files::FsBytes(root / folder); }
  static std::string Name(int i) { return "f" + std::to_string(i) + ".jpg"; }
  static std::int64_t Size(const char* folder, int i) { return (folder[0] == 'a' ? 1000 : 5000) + i; }

  static void Fill(StatAhead::Batch& batch, int files) {
    batch.Clear();
    for (int i = 0; i < files; ++i) EXPECT_EQ(batch.AddFile(batch.Add(Name(i))), static_cast<std::uint32_t>(i));
  }
  void RemoveFiles(const char* folder) const {
    for (int i = 0; i < kFiles; ++i) stdfs::remove(root / folder / Name(i));
  }
  static bool WaitIdle(StatAhead& ahead) {
    return test_support::WaitUntil([&] { return StatAheadProbe::Idle(ahead); });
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

// A batch grows as files are added: those known from the start stay known (the system is not
// asked for them), however many come after.
TEST_F(StatAheadTest, KnownAttributesStayKnownAsTheBatchGrows) {
  StatAhead ahead(false);
  platform::Directory dir;
  ASSERT_TRUE(dir.OpenPath(Folder("a")));
  for (int turn = 0; turn < 2; ++turn) {  // a fresh batch, then one reused
    StatAhead::Batch batch;
    for (int round = 0; round <= turn; ++round) {
      batch.Clear();
      platform::FileStat known;
      known.type = platform::EntryType::File;
      known.size = 77;
      const std::uint32_t first = batch.AddFile(batch.Add("gone.jpg"), &known);
      for (int i = 0; i < kFiles; ++i) batch.AddFile(batch.Add(Name(i)), &known);
      platform::FileStat st;
      ASSERT_TRUE(batch.Take(first, dir, st)) << "turn " << turn << ": the known file was asked of the system";
      EXPECT_EQ(st.size, 77);
      ASSERT_TRUE(batch.Take(static_cast<std::uint32_t>(kFiles), dir, st));
      EXPECT_EQ(st.size, 77) << "turn " << turn;
    }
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

// Counts the directory service's calls for entries' attributes while it lives.
struct CountedStats {
  CountedStats() { platform::testing::CountEntryStats(true); }
  ~CountedStats() { platform::testing::CountEntryStats(false); }
};

// A pool of several helpers on one wide folder whose files differ in size and time: whatever the
// walk takes early and whatever it leaves to the pool, each file comes with exactly what a plain
// sequential read of it gives, and each is asked of the system once.
TEST_F(StatAheadTest, APoolGivesEachFileWhatASequentialReadGivesAndReadsItOnce) {
  constexpr int kMany = 700;
  ASSERT_TRUE(stdfs::create_directory(root / "many"));
  for (int i = 0; i < kMany; ++i) {
    const stdfs::path file = root / "many" / Name(i);
    ASSERT_TRUE(host_files::WriteBytes(file, std::string(static_cast<std::size_t>(i % 97), 'x')));
    std::error_code ec;
    stdfs::last_write_time(file, stdfs::file_time_type(std::chrono::seconds(1'600'000'000 + i * 7919) +
                                                           std::chrono::microseconds(i * 13)), ec);
    ASSERT_FALSE(ec) << ec.message();
  }
  platform::Directory dir;
  ASSERT_TRUE(dir.OpenPath(host_files::FsBytes(root / "many")));
  std::vector<platform::FileStat> expected(kMany);
  for (int i = 0; i < kMany; ++i) ASSERT_TRUE(dir.StatAt(Name(i), expected[static_cast<std::size_t>(i)]));

  for (const int takenFirst : {0, 1, 300, kMany}) {
    SCOPED_TRACE("taken by the walk before it lets the pool finish: " + std::to_string(takenFirst));
    StatAhead ahead(8);
    ASSERT_EQ(StatAheadProbe::Helpers(ahead), 8u);
    StatAhead::Batch batch;
    batch.Clear();
    for (int i = 0; i < kMany; ++i) batch.AddFile(batch.Add(Name(i)));
    std::uint64_t calls = 0;
    {
      CountedStats counting;
      ahead.Publish(batch, dir);
      platform::FileStat st;
      for (int i = 0; i < kMany; ++i) {
        if (i == takenFirst) {
          ASSERT_TRUE(WaitIdle(ahead));
        }
        ASSERT_TRUE(batch.Take(static_cast<std::uint32_t>(i), dir, st)) << Name(i);
        const platform::FileStat& e = expected[static_cast<std::size_t>(i)];
        EXPECT_EQ(st.type, e.type) << Name(i);
        EXPECT_EQ(st.size, e.size) << Name(i);
        EXPECT_EQ(st.mtimeSeconds, e.mtimeSeconds) << Name(i);
        EXPECT_EQ(st.mtimeNanoseconds, e.mtimeNanoseconds) << Name(i);
      }
      ahead.Close(batch);
      ASSERT_TRUE(WaitIdle(ahead));
      calls = platform::testing::EntryStats();
    }
    // Where a share reads from the listing (Windows) it asks the system for nothing.
    if (!platform::Directory::ListingHasFacts()) {
      EXPECT_EQ(calls, static_cast<std::uint64_t>(kMany))
          << "each file asked of the system once, whichever thread got to it";
    }
  }
}

// A walk that comes to a file while a helper is in the call that reads it (one helper on two
// cores catches up with the walk all the time) does not stand by: it reads the next files no
// helper has claimed, each once, and then takes the helper's reading of its own file, not one of
// its own. Here the test plays the helpers, on files 0 and 5.
TEST_F(StatAheadTest, TheWalkReadsTheNextFreeFilesWhileAHelperIsOnItsFile) {
  StatAhead none(0);  // no helper of the pool's own: the test's are the only ones
  platform::Directory dir;
  ASSERT_TRUE(dir.OpenPath(Folder("a")));
  StatAhead::Batch batch;
  Fill(batch, kFiles);
  ASSERT_TRUE(StatAheadProbe::ClaimAsHelper(batch, 0));
  ASSERT_TRUE(StatAheadProbe::ClaimAsHelper(batch, 5));
  platform::FileStat byHelper;
  byHelper.type = platform::EntryType::File;
  std::uint64_t calls = 0;
  bool readMeanwhile = false;
  platform::FileStat first;
  bool firstOk = false;
  {
    CountedStats counting;
    std::thread walk([&] { firstOk = batch.Take(0, dir, first); });
    readMeanwhile = test_support::WaitUntil(
        [&] { return StatAheadProbe::ReadAheadByWalk(batch) == static_cast<std::size_t>(kFiles - 2); });
    // The files are gone: what the walk gets from here on was read before.
    RemoveFiles("a");
    byHelper.size = 4242;
    StatAheadProbe::FinishAsHelper(batch, 5, byHelper);
    byHelper.size = 4141;
    StatAheadProbe::FinishAsHelper(batch, 0, byHelper);
    walk.join();
    calls = platform::testing::EntryStats();
  }
  EXPECT_TRUE(readMeanwhile) << "the walk waited for the helper without reading the files after it";
  ASSERT_TRUE(firstOk);
  EXPECT_EQ(first.size, 4141) << "the walk read its file itself rather than take the helper's reading";
  platform::FileStat st;
  for (int i = 1; i < kFiles; ++i) {
    ASSERT_TRUE(batch.Take(static_cast<std::uint32_t>(i), dir, st)) << Name(i);
    EXPECT_EQ(st.size, i == 5 ? 4242 : Size("a", i)) << Name(i);
  }
  if (!platform::Directory::ListingHasFacts()) {
    EXPECT_EQ(calls, static_cast<std::uint64_t>(kFiles - 2)) << "a file read twice, or one the helpers had";
  }
}

// While the scan is paused, or once it is stopped, the pool reads nothing it is given: the batch
// is left to the walk, which reads each file itself when (and if) it comes to it.
TEST_F(StatAheadTest, APausedOrStoppedScanHoldsEveryHelper) {
  struct Case {
    const char* what;
    bool stop;
  };
  for (const Case c : {Case{"paused", false}, Case{"stopped", true}}) {
    SCOPED_TRACE(c.what);
    scan::EnumFinished.Reset();  // a scan runs
    scan::ResumeEvent.Reset();   // and is paused
    if (c.stop) scan::ForceEvent.Set();
    StatAhead ahead(4);
    ASSERT_EQ(StatAheadProbe::Helpers(ahead), 4u);
    platform::Directory dir;
    ASSERT_TRUE(dir.OpenPath(Folder("a")));
    StatAhead::Batch batch;
    Fill(batch, kFiles);
    std::uint64_t whileHeld = 0, after = 0;
    {
      CountedStats counting;
      ahead.Publish(batch, dir);
      // A helper comes to rest only once it has left the batch, so what it would read is read.
      ASSERT_TRUE(WaitIdle(ahead));
      ASSERT_TRUE(test_support::WaitUntil([&] { return StatAheadProbe::AllHelpersWaiting(ahead); }));
      whileHeld = platform::testing::EntryStats();
      scan::ForceEvent.Reset();
      scan::ResumeEvent.Set();
      platform::FileStat st;
      for (int i = 0; i < kFiles; ++i) {
        ASSERT_TRUE(batch.Take(static_cast<std::uint32_t>(i), dir, st)) << Name(i);
        EXPECT_EQ(st.size, Size("a", i)) << Name(i);
      }
      ahead.Close(batch);
      after = platform::testing::EntryStats();
    }
    scan::ResumeEvent.Reset();
    scan::EnumFinished.Set();
    EXPECT_EQ(whileHeld, 0u) << "files read while the scan was " << c.what;
    EXPECT_EQ(after, static_cast<std::uint64_t>(kFiles)) << "the walk read each file once itself";
  }
}

}  // namespace
