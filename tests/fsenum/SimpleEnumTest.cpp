#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <utility>

#include "platform/Event.h"
#include "platform/SystemError.h"
#include "platform/testing/EventProbe.h"
#include "SimpleEnumFixture.h"
#include "tests/support/HostFiles.h"

namespace {

using fsenum::CSimpleEnum;
using simple_enum_test::kOneFileASend;
using simple_enum_test::SimpleEnumTest;
using treetest::Reports;
using treetest::SamePaths;

// A chain of `levels` folders named `name` below the tree's root; `fill` runs in each, given its
// level and its relative path. Returns the deepest folder's relative path.
std::string MakeChain(int levels, const std::string& name,
                      const std::function<void(int, const std::string&)>& fill) {
  std::string rel;
  for (int i = 0; i < levels; ++i) {
    rel += (rel.empty() ? "" : "/") + name;
    fill(i, rel);
  }
  return rel;
}

TEST_F(SimpleEnumTest, ReportsMatchingFilesAndNothingElse) {
  MakeFile("top.doc", 10);
  MakeFile("Holiday.JPG");
  MakeFile("notes.txt");
  MakeFile("archive.tif");
  MakeFile("archive.tiff");
  MakeFile("a/b/c/song.MP3");
  MakeFile(".hidden.pst");
  MakeFile(".config/clip.mkv");
  MakeFile("readonly.pdf", 1, 0444);
  MakeFile("x.doc/inside.wav");   // a directory named like a pattern is entered...
  MakeDir("empty.docx");          // ...and never reported itself
  MakeFile("noext");
  MakeFile("trailing.doc.bak");
#ifndef _WIN32
  ASSERT_EQ(mkfifo(Abs("pipe.mp3").c_str(), 0644), 0);
#endif
  EXPECT_TRUE(SamePaths({"Documents:top.doc", "Images:Holiday.JPG", "Images:archive.tiff",
                         "Music:a/b/c/song.MP3", "Documents:.hidden.pst", "Video:.config/clip.mkv",
                         "Documents:readonly.pdf", "Music:x.doc/inside.wav"},
                        Walk(walker)));
}

TEST_F(SimpleEnumTest, RecordsCarryPathSizeAndTime) {
  MakeFile("sub/big.mp4", 5000000000);
  SetModified("sub/big.mp4", 1709298855);
  ASSERT_TRUE(SamePaths({"Video:sub/big.mp4"}, Walk(walker)));
  const scan::FileProperty& r = records.at(0);
  EXPECT_EQ(r.Path, platform::FromFsBytes(root) + host_files::Native(L"/sub/big.mp4"));
  EXPECT_EQ(r.Size, 5000000000);
  const scan::FileProperty expected = scan::FileProperty::FromFile(r.Path, r.Size, {1709298855, 0});
  EXPECT_EQ(r.Modified, expected.Modified);
  EXPECT_EQ(r.Modified.GetStatus(), scan::OleDateTime::valid);
}

TEST_F(SimpleEnumTest, EmptyOrMissingRootReportsNothing) {
  EXPECT_TRUE(Walk(walker).empty());
  const std::string saved = root;
  root = Abs("does-not-exist");
  EXPECT_TRUE(Walk(walker).empty());
  root = saved;
}

TEST_F(SimpleEnumTest, RootWithTrailingSeparatorGivesCleanPaths) {
  MakeFile("a/x.doc");
  root += platform::kPathSeparatorByte;
  const Reports got = Walk(walker);
  root.pop_back();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(platform::ToFsBytes(records[0].Path), Abs("a/x.doc"));
  (void)got;
}

TEST_F(SimpleEnumTest, ExcludedDirectoriesAreNotEntered) {
  MakeFile("Temp/x.doc");
  MakeFile("Temp/deeper/y.doc");
  MakeFile("Templates/x.doc");
  MakeFile("cache/a.jpg");
  MakeFile("Cached/a.jpg");
  MakeFile("keep/Temp/z.doc");  // only the registered folder itself is excluded
  walker.AddExclusion(platform::FromFsBytes(Abs("Temp/")));   // trailing separator ignored
  walker.AddExclusion(platform::FromFsBytes(Abs("CACHE")));   // case ignored
  walker.AddExclusion(L"/somewhere/else");
  EXPECT_TRUE(SamePaths({"Documents:Templates/x.doc", "Images:Cached/a.jpg", "Documents:keep/Temp/z.doc"},
                        Walk(walker)));
}

TEST_F(SimpleEnumTest, AnExclusionThatHoldsTheRootHidesEverything) {
  MakeFile("a.doc");
  walker.AddExclusion(platform::FromFsBytes(root));
  EXPECT_TRUE(Walk(walker).empty());
  CSimpleEnum all;
  AddBuiltInCategories(all);
  // The root of the whole file system: "/", or the drive's root on Windows.
  all.AddExclusion(host_files::kIsWindows ? platform::FromFsBytes(root.substr(0, 3)) : L"/");
  EXPECT_TRUE(Walk(all).empty());
}

TEST_F(SimpleEnumTest, EachReportedSizeIsThatOfItsOwnFile) {
  // Attributes are read ahead, partly on another thread: a folder listed in several batches with
  // folders among its files, and a chain deep enough that its folders give their handles back,
  // every file with a size of its own.
  Reports expected;
  std::int64_t size = 100;
  auto file = [&](const std::string& rel, const std::string& name) {
    MakeFile(rel + "/" + name, static_cast<std::size_t>(size));
    expected.push_back("Images:" + rel + "/" + name + "=" + std::to_string(size++));
  };
  MakeDir("big");
  for (int i = 0; i < 700; ++i) file("big", "f" + std::to_string(i) + ".jpg");
  for (int i = 0; i < 30; ++i) {
    const std::string sub = "big/s" + std::to_string(i);
    MakeDir(sub);
    file(sub, "g.jpg");
  }
  MakeChain(static_cast<int>(CSimpleEnum::kOpenHandleDepth) + 20, "d", [&](int, const std::string& rel) {
    MakeDir(rel);
    for (int j = 0; j < 40; ++j) file(rel, "h" + std::to_string(j) + ".jpg");
  });
  Walk(walker);
  Reports got;
  for (const auto& r : records) {
    got.push_back(Entry(L"Images", r) + "=" + std::to_string(r.Size));
  }
  EXPECT_TRUE(SamePaths(expected, got));
}

TEST_F(SimpleEnumTest, AFolderMovedAwayDeepDownDoesNotLoseItsFormerParent) {
  // Acts at one particular file: each file is its own send, as the window would see it.
  CSimpleEnum oneByOne(kOneFileASend);
  AddBuiltInCategories(oneByOne);
  // Below the depth that keeps handles a folder takes its handle back through its child's "..".
  // When the child has been moved elsewhere meanwhile, that is another folder: the walk must go
  // on in the right one and still find the siblings listed after the moved folder.
  const std::string deep =
      MakeChain(static_cast<int>(CSimpleEnum::kOpenHandleDepth) + 5, "d", [](int, const std::string&) {});
  MakeDir(deep);
  MakeFile(deep + "/x/in.jpg");
  Reports expected = {"Images:" + deep + "/x/in.jpg"};
  for (int i = 0; i < 20; ++i) {
    MakeFile(deep + "/y" + std::to_string(i) + "/f.jpg");
    expected.push_back("Images:" + deep + "/y" + std::to_string(i) + "/f.jpg");
  }
  bool moved = false;
  const Reports got = Walk(oneByOne, [&](std::size_t) {
    if (!moved && records.back().Path == platform::FromFsBytes(Abs(deep + "/x/in.jpg"))) {
      std::error_code ec;
      std::filesystem::rename(host_files::FsPath(Abs(deep + "/x")), host_files::FsPath(Abs("moved-x")), ec);
      ASSERT_FALSE(ec) << ec.message();
      moved = true;
    }
  });
  EXPECT_TRUE(moved);
  EXPECT_TRUE(SamePaths(expected, got));
}

TEST_F(SimpleEnumTest, OtherMountsAreNotEntered) {
  MakeFile("mnt/usb/photo.jpg");
  MakeFile("mnt/keep.jpg");
  walker.SetMountTable(platform::MountTable({Abs("mnt/usb"), "/proc"}));
  EXPECT_TRUE(SamePaths({"Images:mnt/keep.jpg"}, Walk(walker)));
}

TEST_F(SimpleEnumTest, StopDuringAPauseReportsNothingMore) {
  // Acts at one particular file: each file is its own send, as the window would see it.
  CSimpleEnum oneByOne(kOneFileASend);
  AddBuiltInCategories(oneByOne);
  for (int i = 0; i < 30; ++i) MakeFile("d" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".doc");
  const int sleepingBefore = platform::testing::SleepingThreads();
  bool stopped = false;
  whilePumping = [&] {
    // Once the walker sleeps in the gate of the paused scan, stop it.
    if (!stopped && scan::IsPaused() && platform::testing::SleepingThreads() > sleepingBefore) {
      scan::StopScan();
      stopped = true;
    }
  };
  const Reports got = Walk(oneByOne, [](std::size_t n) {
    if (n == 1) scan::ToggleResume();  // pause while the first file is being handled
  });
  EXPECT_TRUE(stopped);
  EXPECT_EQ(got.size(), 1u) << "no file may be reported after the pause";
}

TEST_F(SimpleEnumTest, FilesReadAheadBeforeAPauseAreReportedAsTheyAreAfterIt) {
  // Acts at one particular file: each file is its own send, as the window would see it.
  CSimpleEnum oneByOne(kOneFileASend);
  AddBuiltInCategories(oneByOne);
  // One folder of matching files is listed, and read ahead, before its first report; the scan
  // pauses there, every file grows meanwhile, and the rest must be reported at their new size.
  constexpr int kFiles = 200;
  for (int i = 0; i < kFiles; ++i) MakeFile("f" + std::to_string(i) + ".jpg", 1);
  const int sleepingBefore = platform::testing::SleepingThreads();
  bool resized = false;
  whilePumping = [&] {
    if (!resized && scan::IsPaused() && platform::testing::SleepingThreads() > sleepingBefore) {
      for (int i = 0; i < kFiles; ++i)
        ASSERT_NO_THROW(std::filesystem::resize_file(host_files::FsPath(Abs("f" + std::to_string(i) + ".jpg")), 5));
      resized = true;
      scan::ToggleResume();
    }
  };
  Walk(oneByOne, [](std::size_t n) {
    if (n == 1) scan::ToggleResume();  // pause while the first file is being handled
  });
  ASSERT_TRUE(resized);
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kFiles));
  std::vector<std::string> stale;
  for (std::size_t i = 1; i < records.size(); ++i)
    if (records[i].Size != 5) stale.push_back(platform::ToFsBytes(records[i].Path));
  EXPECT_TRUE(stale.empty()) << stale.size() << " reported at their size before the pause, e.g. "
                             << stale.front();
}

TEST_F(SimpleEnumTest, APauseInASubfolderRenewsWhatItsParentTookBefore) {
  // Acts at one particular file: each file is its own send, as the window would see it.
  CSimpleEnum oneByOne(kOneFileASend);
  AddBuiltInCategories(oneByOne);
  // The root's files are listed (and their sizes taken) with the root; the scan pauses at the
  // file of a subfolder, every root file grows meanwhile, and those the walk comes to after the
  // subfolder must be reported at their new size.
  constexpr int kFiles = 200;
  for (int i = 0; i < kFiles; ++i) MakeFile("f" + std::to_string(i) + ".jpg", 1);
  // Several subfolders, so that whatever order the file system lists them in (NTFS and Wine: by
  // name, where they come first), root files follow the first of them; the scan pauses once, at
  // the first. Other entries follow the match in its subfolder (in most orders, and by name), so
  // that the pause holds the walk there, not back in the root.
  for (int i = 0; i < 10; ++i) {
    MakeFile("a" + std::to_string(i) + "/a.doc", 1);
    for (int j = 0; j < 50; ++j) MakeFile("a" + std::to_string(i) + "/o" + std::to_string(j) + ".txt");
  }
  const int sleepingBefore = platform::testing::SleepingThreads();
  bool resized = false;
  whilePumping = [&] {
    if (!resized && scan::IsPaused() && platform::testing::SleepingThreads() > sleepingBefore) {
      for (int i = 0; i < kFiles; ++i)
        ASSERT_NO_THROW(std::filesystem::resize_file(host_files::FsPath(Abs("f" + std::to_string(i) + ".jpg")), 5));
      resized = true;
      scan::ToggleResume();
    }
  };
  bool pausedOnce = false;
  Walk(oneByOne, [&](std::size_t n) {
    if (!pausedOnce && records.at(n - 1).GetName() == L"a.doc") {
      pausedOnce = true;
      scan::ToggleResume();  // pause at the first subfolder's file
    }
  });
  ASSERT_TRUE(resized);
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kFiles + 10));
  std::size_t after = 0;
  while (records[after].GetName() != L"a.doc") ++after;
  std::size_t rootFilesAfter = 0;
  std::vector<std::string> stale;
  for (std::size_t i = after + 1; i < records.size(); ++i) {
    if (records[i].GetName() == L"a.doc") continue;
    ++rootFilesAfter;
    if (records[i].Size != 5) stale.push_back(platform::ToFsBytes(records[i].Path));
  }
  ASSERT_GT(rootFilesAfter, 0u) << "the file system listed every subfolder after the files";
  EXPECT_TRUE(stale.empty()) << stale.size() << " of " << rootFilesAfter << " reported at their size before the pause, e.g. " << stale.front();
}

TEST_F(SimpleEnumTest, PauseAndResumeLoseAndRepeatNothing) {
  // Acts at one particular file: each file is its own send, as the window would see it.
  CSimpleEnum oneByOne(kOneFileASend);
  AddBuiltInCategories(oneByOne);
  Reports expected;
  for (int i = 0; i < 60; ++i) {
    const std::string rel = "d" + std::to_string(i % 4) + "/s" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".jpg";
    MakeFile(rel);
    expected.push_back("Images:" + rel);
  }
  whilePumping = [] {
    if (scan::IsPaused()) scan::ToggleResume();
  };
  const Reports got = Walk(oneByOne, [](std::size_t) { scan::ToggleResume(); });  // pause after each
  EXPECT_TRUE(SamePaths(expected, got));
  EXPECT_EQ(got.size(), expected.size()) << "no file twice";
}

TEST_F(SimpleEnumTest, AFailureInsideOneDirectoryEndsOnlyThatLevel) {
  // Acts at one particular file: each file is its own send, as the window would see it.
  CSimpleEnum oneByOne(kOneFileASend);
  AddBuiltInCategories(oneByOne);
  MakeFile("a/boom.doc");
  MakeFile("b/ok.doc");
  MakeFile("top.doc");
  Reports got;
  platform::QueueMessageTarget window(FailingAtBoom(got));
  scan::NotifyWindow = window.Handle();
  EXPECT_TRUE(oneByOne.EnumerateRoot(platform::FromFsBytes(root)));
  EXPECT_TRUE(SamePaths({"Documents:a/boom.doc", "Documents:b/ok.doc", "Documents:top.doc"}, got));
}

// A level that fails is told to the sink with its own folder's path and the failure, once; the
// parent goes on.
TEST_F(SimpleEnumTest, AFailureInsideOneDirectoryIsToldWithItsFolder) {
  CSimpleEnum oneByOne(kOneFileASend);
  AddBuiltInCategories(oneByOne);
  MakeFile("a/boom.doc");
  MakeFile("a/sub/later.doc");
  MakeFile("b/ok.doc");
  std::vector<std::pair<std::string, std::string>> told;
  oneByOne.SetUnreadFolderSink([&](const std::wstring& path, const std::wstring& reason) {
    told.emplace_back(platform::ToFsBytes(path), platform::ToFsBytes(reason));
  });
  Reports got;
  platform::QueueMessageTarget window(FailingAtBoom(got));
  scan::NotifyWindow = window.Handle();
  EXPECT_TRUE(oneByOne.EnumerateRoot(platform::FromFsBytes(root)));
  EXPECT_TRUE(SamePaths({"Documents:a/boom.doc", "Documents:b/ok.doc"}, got) ||
              SamePaths({"Documents:a/boom.doc", "Documents:b/ok.doc", "Documents:a/sub/later.doc"}, got))
      << "the rest of the failing folder may or may not have come first";
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].first, Abs("a"));
  EXPECT_EQ(told[0].second, "std::bad_alloc");
}

// What the sink is told of the failure is its own text: the system's for a system error, the
// exception's own (even an empty one) for another standard exception, "unknown failure" for one
// of no standard type.
TEST_F(SimpleEnumTest, EachKindOfFailureIsToldWithItsOwnText) {
  struct Silent : std::exception {
    const char* what() const noexcept override { return ""; }
  };
  const struct {
    const char* name;
    std::exception_ptr failure;
    std::wstring reason;
  } cases[] = {
      {"system error", std::make_exception_ptr(platform::SystemError{5}), platform::SystemMessage(5)},
      {"empty text", std::make_exception_ptr(Silent{}), L""},
      {"no standard type", std::make_exception_ptr(7), L"unknown failure"},
  };
  MakeFile("a/boom.doc");
  MakeFile("b/ok.doc");
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<std::pair<std::string, std::wstring>> told;
    CSimpleEnum e(kOneFileASend);
    AddBuiltInCategories(e);
    e.SetUnreadFolderSink([&](const std::wstring& path, const std::wstring& reason) {
      told.emplace_back(platform::ToFsBytes(path), reason);
    });
    Reports got;
    platform::QueueMessageTarget window(FailingAtBoom(got, k.failure));
    scan::NotifyWindow = window.Handle();
    EXPECT_TRUE(e.EnumerateRoot(platform::FromFsBytes(root)));
    EXPECT_NE(std::find(got.begin(), got.end(), "Documents:b/ok.doc"), got.end())
        << "the parent goes on";
    EXPECT_EQ(told, (std::vector<std::pair<std::string, std::wstring>>{{Abs("a"), k.reason}}));
  }
}

// Where pattern lists overlap, the walk reports the category that comes first in table order.
TEST_F(SimpleEnumTest, OverlappingPatternsReportTheCategoryFirstInTableOrder) {
  MakeFile("clip.mp4");
  CSimpleEnum e;
  for (const wchar_t* name : {L"Video", L"Music", L"Images", L"Documents"}) e.AddCategory(name, L"*.mp4");
  EXPECT_TRUE(SamePaths({"Documents:clip.mp4"}, Walk(e)));
}

TEST_F(SimpleEnumTest, GeneralPatternsSeeTheFullPath) {
  MakeFile("Reports/q1.txt");
  MakeFile("other/q1.txt");
  CSimpleEnum e;
  e.AddCategory(L"Documents", host_files::Native(L"*/reports/*.txt"));
  EXPECT_TRUE(SamePaths({"Documents:Reports/q1.txt"}, Walk(e)));
}

}  // namespace
