// A cold tree (nothing of it in the system's caches: a file system mounted afresh), and the same
// tree warm: the readers that list the walk's next folders also begin on those folders' own child
// folders, levels ahead; the walk takes that work over only when it enters the folder and asks for
// the same names with no pause between, and a walk of a cold tree reports what a walk of the warm
// one does.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "TreeFixture.h"
#include "fsenum/ReadAhead.h"
#include "fsenum/SimpleEnum.h"
#include "fsenum/testing/ReadAheadProbe.h"
#include "platform/Directory.h"
#include "platform/testing/DirectoryProbe.h"
#include "scan/Categories.h"
#include "tests/support/PrivateMounts.h"
#include "tests/support/WaitUntil.h"

using fsenum::ReadAhead;
using fsenum::ReadAheadProbe;

namespace {

namespace stdfs = std::filesystem;

// The child folders of `dir` as its listing gives them from here on, and the names NUL-separated
// as the walk asks for them.
std::vector<std::string> Folders(platform::Directory& dir) {
  std::vector<std::string> out;
  platform::DirEntry e;
  while (dir.Next(e))
    if (e.type == platform::EntryType::Directory && e.name != "." && e.name != "..") out.emplace_back(e.name);
  return out;
}
std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += n + '\0';
  return out;
}

// The tree's root is an ext4 file system of its own: top/{a,b}/{c0,c1,c2}/ with three pictures
// each and a folder e/ with one more; Cool() mounts it afresh.
class ColdAheadPosixTest : public treetest::TreeFixture {
 protected:
  void SetUp() override {
    TreeFixture::SetUp();
    if (const std::string why = test_support::MountsImpossible(); !why.empty()) GTEST_SKIP() << why;
    work = host_files::MakeTempFolder("quorvex-cold");
    const stdfs::path log = work / "mount.log", image = work / "disk.img";
    if (test_support::Shell("truncate -s 32M '" + image.string() + "' && mkfs.ext4 -q -F '" + image.string() + "'",
                            log) != 0)
      GTEST_SKIP() << "mkfs.ext4 failed: " << test_support::ReadAll(log);
    mounts = std::make_unique<test_support::Mounts>(log);
    if (!mounts->Mount("-o loop '" + image.string() + "'", root))
      GTEST_SKIP() << "a loop mount is impossible here: " << test_support::ReadAll(log);
    for (const char* a : {"a", "b"})
      for (const char* c : {"c0", "c1", "c2"})
      {
        for (int i = 0; i < 3; ++i)
          MakeFile(std::string("top/") + a + "/" + c + "/f" + std::to_string(i) + ".jpg", static_cast<std::size_t>(i + 1));
        MakeFile(std::string("top/") + a + "/" + c + "/e/g.jpg", 7);
      }
    categories.Add(L"Images", L"*.jpg");
  }
  void TearDown() override {
    mounts.reset();  // before the tree goes
    std::error_code ec;
    if (!work.empty()) stdfs::remove_all(work, ec);
    TreeFixture::TearDown();
  }
  // The child folders of `path` as a listing of its own gives them (empty when it cannot be read).
  static std::vector<std::string> FoldersAt(const std::string& path) {
    platform::Directory plain;
    if (!plain.OpenPath(path)) ADD_FAILURE() << "cannot list " << path;
    return Folders(plain);
  }
  void Cool() { ASSERT_TRUE(mounts->RemountLast()) << test_support::ReadAll(work / "mount.log"); }
  // Mounted afresh, then every folder and file looked up once: all of it in the caches.
  void Warm() {
    Cool();
    for (const auto& e : stdfs::recursive_directory_iterator(Abs("top"))) (void)e.status();
  }
  static bool Rested(ReadAhead& readers) {
    return test_support::WaitUntil([&] { return ReadAheadProbe::AllDone(readers); });
  }

  stdfs::path work;
  std::unique_ptr<test_support::Mounts> mounts;
  scan::CategoryTable categories;
};

struct Counting {
  Counting() { platform::testing::CountEntryStats(true); }
  ~Counting() { platform::testing::CountEntryStats(false); }
};

// How the walk comes to the first folder's children, and how many folders the readers open from
// then on: none where it takes over the work begun levels ahead (also a level further down), all
// of them where it may not; on the cold tree and on the warm one alike.
TEST_F(ColdAheadPosixTest, FoldersReadLevelsAheadAreTakenOverOnlyAsTheyWereAsked) {
  struct Case {
    const char* what;
    std::uint64_t pausesAtTake, pausesAtAsk;
    bool allChildren;
    std::uint64_t opensAfterAsk;
  };
  const Case cases[] = {
      // Where the work ahead is not taken over, the request asked anew reads its folders and
      // their children again.
      {"entered and asked for alike", 0, 0, true, 0},
      {"a pause between the entry and the ask", 0, 1, true, 6},
      {"a pause before the entry", 1, 1, true, 6},
      {"asked for other names", 0, 0, false, 4},
  };
  for (const bool cold : {true, false})
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (cold ? ", cold" : ", warm"));
    if (cold)
      Cool();
    else
      Warm();
    const std::vector<std::string> folders = FoldersAt(Abs("top"));
    ASSERT_EQ(folders.size(), 2u);
    platform::Directory top;
    ASSERT_TRUE(top.OpenPath(Abs("top")));
    {
      ReadAhead readers(&categories, nullptr, 4);
      readers.SetBatchEntries(fsenum::CSimpleEnum::kListAhead);
      const Counting counting;
      ASSERT_TRUE(readers.Ask(0, top, Abs("top"), Joined(folders)));
      ASSERT_TRUE(Rested(readers));
      EXPECT_EQ(platform::testing::FolderOpens(), 2u + 6u + 6u)
          << "both folders, then their children and grandchildren, levels ahead";
      std::unique_ptr<platform::Directory> first = readers.Take(0, 0, false, c.pausesAtTake);
      ASSERT_TRUE(first);
      ASSERT_TRUE(first->ReattachAt(top, folders[0]));
      std::vector<std::string> children = Folders(*first);
      ASSERT_EQ(children.size(), 3u);
      if (!c.allChildren) children.pop_back();
      const std::uint64_t opens = platform::testing::FolderOpens();
      ASSERT_TRUE(readers.Ask(1, *first, Abs("top/" + folders[0]), Joined(children), c.pausesAtAsk));
      ASSERT_TRUE(Rested(readers));
      EXPECT_EQ(platform::testing::FolderOpens() - opens, c.opensAfterAsk);
      for (std::size_t i = 0; i < children.size(); ++i) {
        std::unique_ptr<platform::Directory> child = readers.Take(1, i, false, c.pausesAtAsk);
        ASSERT_TRUE(child) << children[i];
        ASSERT_TRUE(child->ReattachAt(*first, children[i]));
        int pictures = 0;
        platform::DirEntry e;
        while (child->Next(e)) {
          if (e.type != platform::EntryType::File) continue;
          ++pictures;
          ASSERT_NE(e.stat, nullptr) << e.name << ": its facts came with the listing";
          platform::FileStat now;
          ASSERT_TRUE(child->StatAt(e.name, now));
          EXPECT_EQ(e.stat->size, now.size) << e.name;
          EXPECT_EQ(e.stat->mtimeSeconds, now.mtimeSeconds) << e.name;
        }
        EXPECT_EQ(pictures, 3) << children[i];
        if (i > 0 || c.opensAfterAsk > 0) continue;
        // A level further down, taken over the same way.
        const std::vector<std::string> below = {"e"};
        const std::uint64_t before = platform::testing::FolderOpens();
        ASSERT_TRUE(readers.Ask(2, *child, Abs("top/" + folders[0] + "/" + children[i]), Joined(below), c.pausesAtAsk));
        std::unique_ptr<platform::Directory> grandchild = readers.Take(2, 0, false, c.pausesAtAsk);
        ASSERT_TRUE(grandchild) << "read two levels ahead";
        ASSERT_TRUE(Rested(readers));
        EXPECT_EQ(platform::testing::FolderOpens(), before) << "nothing read again";
      }
    }
  }
}

// The walk of the cold tree reports the files, their sizes and times, in the order the walk of
// the same tree warm does.
TEST_F(ColdAheadPosixTest, AColdWalkReportsWhatAWarmOneDoes) {
  Cool();
  fsenum::CSimpleEnum cold;
  AddBuiltInCategories(cold);
  const treetest::Reports first = Walk(cold);
  const std::vector<scan::FileProperty> firstRecords = records;
  records.clear();
  fsenum::CSimpleEnum warm;
  AddBuiltInCategories(warm);
  const treetest::Reports second = Walk(warm);
  ASSERT_EQ(first.size(), 24u);
  EXPECT_EQ(first, second);
  ASSERT_EQ(firstRecords.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(firstRecords[i].Size, records[i].Size) << first[i];
    EXPECT_EQ(firstRecords[i].Modified, records[i].Modified) << first[i];
  }
}

// Where the walk's folders have been small, a warm tree's folders are not asked for (the walk
// lists them for less than a handover costs), a cold tree's are: the disk gains from many
// requests at once whatever their size.
TEST_F(ColdAheadPosixTest, SmallFoldersAreListedAheadOnlyWhereTheTreeIsCold) {
  Cool();
  const std::vector<std::string> folders = FoldersAt(Abs("top"));
  platform::Directory top;
  ASSERT_TRUE(top.OpenPath(Abs("top")));
  {
    ReadAhead readers(&categories, nullptr, 4);
    EXPECT_TRUE(readers.Ask(0, top, Abs("top"), Joined(folders), 0, true)) << "cold";
    ASSERT_TRUE(Rested(readers));
  }
  ReadAhead readers(&categories, nullptr, 4);
  EXPECT_FALSE(readers.Ask(0, top, Abs("top"), Joined(folders), 0, true)) << "warm, small folders";
  EXPECT_TRUE(readers.Ask(0, top, Abs("top"), Joined(folders), 0, false)) << "warm";
}

// A reader that ends a warm folder while the walk waits for it to hand the folder over: its
// request for the folder's children is the walk's to take over, and one stopped before it had
// named them all makes none. Either way each child folder is opened once.
TEST_F(ColdAheadPosixTest, FoldersHandedOverWhileTheWalkWaitsAreReadOnce) {
  struct Case {
    const char* what;
    int pictures, children;
  };
  const Case cases[] = {
      {"the reader ends the folder after the file it is on", 1, 1},
      {"the reader stops at the next file, among the children", 2, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = std::string("top/w") + std::to_string(c.children);
    for (int i = 0; i < c.pictures; ++i) MakeFile(folder + "/x/p" + std::to_string(i) + ".jpg", 1);
    std::vector<std::string> children;
    for (int i = 0; i < c.children; ++i) {
      children.push_back("y" + std::to_string(i));
      MakeFile(folder + "/x/" + children.back() + "/z.jpg", 2);
    }
    Warm();
    platform::Directory w;
    ASSERT_TRUE(w.OpenPath(Abs(folder)));
    std::mutex m;
    std::condition_variable cv;
    bool held = false, released = false;
    const Counting counting;
    // The hook names this case's locals: it goes once the readers are joined, however the case
    // ends.
    struct Unhook {
      ~Unhook() { platform::testing::OnEntryStat(nullptr); }
    } unhook;
    platform::testing::OnEntryStat([&](std::string_view) {
      std::unique_lock<std::mutex> lock(m);
      if (held) return;  // the first file only
      held = true;
      cv.notify_all();
      cv.wait(lock, [&] { return released; });
    });
    // The held reader goes on before the readers are joined, however the case ends.
    struct Release {
      std::mutex& m;
      std::condition_variable& cv;
      bool& released;
      void operator()() {
        {
          std::lock_guard<std::mutex> lock(m);
          released = true;
        }
        cv.notify_all();
      }
      ~Release() { (*this)(); }
    };
    {
      ReadAhead readers(&categories, nullptr, 4);
      Release release{m, cv, released};
      readers.SetBatchEntries(fsenum::CSimpleEnum::kListAhead);
      ASSERT_TRUE(readers.Ask(0, w, Abs(folder), Joined({"x"})));
      {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::minutes(2), [&] { return held; }));
      }
      std::unique_ptr<platform::Directory> x;
      std::thread walk([&] { x = readers.Take(0, 0, false); });
      const bool waits = test_support::WaitUntil([&] { return ReadAheadProbe::WalkWaits(readers); });
      release();
      walk.join();
      ASSERT_TRUE(waits);
      ASSERT_TRUE(x) << "handed over";
      ASSERT_TRUE(x->ReattachAt(w, "x"));
      ASSERT_TRUE(readers.Ask(1, *x, Abs(folder + "/x"), Joined(children)));
      ASSERT_TRUE(Rested(readers));
      for (std::size_t i = 0; i < children.size(); ++i) ASSERT_TRUE(readers.Take(1, i, false)) << children[i];
    }
    EXPECT_EQ(platform::testing::FolderOpens(), 2u + children.size())
        << "x by its reader and by the walk's reattach, then each child once";
    // The pictures of x after the one held are the walk's, which this one does not read.
    EXPECT_EQ(platform::testing::EntryStats(), 1u + children.size()) << "each picture once";
  }
}

}  // namespace
