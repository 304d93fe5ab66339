#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <utility>

#include "fsenum/testing/HandOverProbe.h"
#include "fsenum/SimpleEnum.h"
#include "platform/Event.h"
#include "platform/testing/EventProbe.h"
#include "TreeFixture.h"
#include "tests/platform/WithoutSyscall.h"

namespace {

using fsenum::CSimpleEnum;
using treetest::Reports;
using treetest::SamePaths;

struct SimpleEnumTest : treetest::TreeFixture {
  // A window that stores what it receives and fails, as if memory ran out, at the file boom.doc;
  // it lives on the walking thread, so the failure happens inside the walk.
  platform::QueueMessageTarget::Handler FailingAtBoom(Reports& got) const {
    return [this, &got](const platform::Message& message) -> platform::LResult {
      auto* batch = message.Body<scan::FoundBatch>();
      if (message.id != scan::WM_ENUM_FILE_FOUND || batch == nullptr) return 0;
      for (const scan::FoundFile& file : batch->files) {
        got.push_back(Entry(*file.category, file.record));
        if (file.record.GetName() == L"boom.doc") throw std::bad_alloc();
      }
      return 0;
    };
  }

  CSimpleEnum walker;
  void SetUp() override {
    TreeFixture::SetUp();
    AddBuiltInCategories(walker);
  }

  // Walks the tree (less `excluded`, relative) in a child process whose handle limit would not
  // allow one handle per level of a deep tree; the child must report exactly `expected`.
  void ExpectWalkUnderHandleLimit(const Reports& expected, const std::string& excluded = "") {
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      const struct rlimit lim = {CSimpleEnum::kOpenHandleDepth + 40, CSimpleEnum::kOpenHandleDepth + 40};
      if (setrlimit(RLIMIT_NOFILE, &lim) != 0) _exit(90);
      Reports got;
      CSimpleEnum e;
      AddBuiltInCategories(e);
      if (!excluded.empty()) e.AddExclusion(platform::FromFsBytes(Abs(excluded)));
      WalkInline(e, got);
      const auto result = SamePaths(expected, got);
      if (!result) fprintf(stderr, "%s\n", result.message());
      _exit(result ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
};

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
  ASSERT_EQ(mkfifo(Abs("pipe.mp3").c_str(), 0644), 0);
  EXPECT_TRUE(SamePaths({"Documents:top.doc", "Images:Holiday.JPG", "Images:archive.tiff",
                         "Music:a/b/c/song.MP3", "Documents:.hidden.pst", "Video:.config/clip.mkv",
                         "Documents:readonly.pdf", "Music:x.doc/inside.wav"},
                        Walk(walker)));
}

TEST_F(SimpleEnumTest, RecordsCarryPathSizeAndTime) {
  MakeFile("sub/big.mp4", 5000000000);
  const struct timespec times[2] = {{1709298855, 0}, {1709298855, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Abs("sub/big.mp4").c_str(), times, 0), 0);
  ASSERT_TRUE(SamePaths({"Video:sub/big.mp4"}, Walk(walker)));
  const scan::FileProperty& r = records.at(0);
  EXPECT_EQ(r.Path, platform::FromFsBytes(root) + L"/sub/big.mp4");
  EXPECT_EQ(r.Size, 5000000000);
  const scan::FileProperty expected = scan::FileProperty::FromFile(r.Path, r.Size, {1709298855, 0});
  EXPECT_EQ(r.Modified, expected.Modified);
  EXPECT_EQ(r.Modified.GetStatus(), scan::OleDateTime::valid);
}

TEST_F(SimpleEnumTest, EmptyOrMissingRootReportsNothing) {
  EXPECT_TRUE(Walk(walker).empty());
  root += "/does-not-exist";
  EXPECT_TRUE(Walk(walker).empty());
  root.resize(root.size() - std::string("/does-not-exist").size());
}

TEST_F(SimpleEnumTest, RootWithTrailingSeparatorGivesCleanPaths) {
  MakeFile("a/x.doc");
  root += "/";
  const Reports got = Walk(walker);
  root.pop_back();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(platform::ToFsBytes(records[0].Path), root + "/a/x.doc");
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
  all.AddExclusion(L"/");
  EXPECT_TRUE(Walk(all).empty());
}

TEST_F(SimpleEnumTest, LinksAreNeitherFollowedNorReported) {
  MakeFile("real/song.mp3");
  MakeLink("loop", ".");                 // a loop back to the root
  MakeLink("real/up", "..");
  MakeLink("linked-dir", "real");
  MakeLink("linked.doc", "real/song.mp3");
  MakeLink("dangling.jpg", "nowhere");
  EXPECT_TRUE(SamePaths({"Music:real/song.mp3"}, Walk(walker)));
}

TEST_F(SimpleEnumTest, OddNamesSurviveAsBytes) {
  const std::string latin1 = "caf\xE9.jpg";
  const std::string newline = "two\nlines.doc";
  const std::string longName = std::string(251, 'n') + ".mp3";  // 255 bytes, the limit
  const std::string utf8 = "\xC3\xA9t\xC3\xA9.PNG";
  MakeFile(latin1);
  MakeFile(newline);
  MakeFile(longName);
  MakeFile("dir\xFF/" + utf8);
  ASSERT_TRUE(SamePaths({"Images:" + latin1, "Documents:" + newline, "Music:" + longName,
                         "Images:dir\xFF/" + utf8},
                        Walk(walker)));
  for (const auto& r : records) {
    // The wide path encodes back to the very bytes on disk: the file can be found again.
    struct stat st;
    EXPECT_EQ(lstat(platform::ToFsBytes(r.Path).c_str(), &st), 0) << treetest::Printable(platform::ToFsBytes(r.Path));
  }
}

// Creates `levels` nested directories named `name` below `rel`, with handles (the path soon
// becomes too long for a plain mkdir), and a file in some of them. Returns the relative path.
// A chain of `levels` folders named `name` below `dir` (relative to `root`); `fill` runs in each,
// given its level, its relative path and a handle on it. Returns the deepest folder's path.
std::string MakeChain(const std::string& root, const std::string& dir, int levels, const std::string& name,
                      const std::function<void(int, const std::string&, int)>& fill) {
  int fd = open((root + "/" + dir).c_str(), O_RDONLY | O_DIRECTORY);
  std::string rel = dir == "." ? "" : dir;
  for (int i = 0; i < levels; ++i) {
    mkdirat(fd, name.c_str(), 0755);
    const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
    rel += (rel.empty() ? "" : "/") + name;
    fill(i, rel, fd);
  }
  close(fd);
  return rel;
}

std::string MakeDeep(const std::string& root, int levels, const std::string& name,
                     const std::function<std::string(int)>& fileAt) {
  return MakeChain(root, ".", levels, name, [&](int i, const std::string&, int fd) {
    const std::string file = fileAt(i);
    if (!file.empty()) close(openat(fd, file.c_str(), O_WRONLY | O_CREAT, 0644));
  });
}

TEST_F(SimpleEnumTest, PathsBeyondPathMaxAreSkipped) {
  // 22 levels of 200-byte names: the path passes 4096 bytes around level 20.
  const std::string name(200, 'd');
  Reports expected;
  std::string rel;
  MakeDeep(root, 22, name, [&](int) { return std::string("f.doc"); });
  for (int i = 0; i < 22; ++i) {
    rel += (rel.empty() ? "" : "/") + name;
    if (root.size() + 1 + rel.size() + std::string("/f.doc").size() + 1 <= 4096)
      expected.push_back("Documents:" + rel + "/f.doc");
  }
  ASSERT_LT(expected.size(), 22u) << "the tree must reach beyond the limit";
  ASSERT_GT(expected.size(), 15u);
  EXPECT_TRUE(SamePaths(expected, Walk(walker)));
}

// Runs `body` in a child process as an unprivileged user when this process is root, so that
// access checks apply; returns the child's exit status (0 = passed). Without root, runs it here.
template <typename Body>
int AsUnprivileged(Body body) {
  if (geteuid() != 0) return body();
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(90);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST_F(SimpleEnumTest, UnreadableDirectoriesAreSkippedSilently) {
  MakeFile("open/a.doc");
  MakeFile("locked/b.doc");
  MakeFile("locked/inner/c.doc");
  MakeFile("after/d.doc");
  MakeDir("locked", 0000);
  // In the child there is no second thread: the window is on the walking thread, so each report
  // is handled directly inside the send.
  const int status = AsUnprivileged([&] {
    Reports got;
    CSimpleEnum e;
    AddBuiltInCategories(e);
    if (!WalkInline(e, got)) return 1;
    const auto result = SamePaths({"Documents:open/a.doc", "Documents:after/d.doc"}, got);
    if (!result) {
      fprintf(stderr, "%s\n", result.message());
      return 2;
    }
    return 0;
  });
  EXPECT_EQ(status, 0) << (status == 90 ? "could not drop privileges" : "see the child's output above");
}

// The folders the walk could not open, and a root it could not list, are told to the sink with the
// system's reason; the walk goes on with the rest as before.
TEST_F(SimpleEnumTest, UnreadableDirectoriesAreToldToTheSink) {
  MakeFile("open/a.doc");
  MakeFile("locked/b.doc");
  MakeFile("after/d.doc");
  MakeDir("locked", 0000);
  MakeDir("closed/inner", 0755);
  MakeDir("closed", 0000);
  const int status = AsUnprivileged([&] {
    std::vector<std::string> told;
    auto sink = [&](const std::wstring& path, const std::wstring& reason) {
      told.push_back(platform::ToFsBytes(path) + " (" + platform::ToFsBytes(reason) + ")");
    };
    Reports got;
    CSimpleEnum e;
    AddBuiltInCategories(e);
    e.SetUnreadFolderSink(sink);
    if (!WalkInline(e, got)) return 1;
    std::sort(told.begin(), told.end());
    const std::vector<std::string> want = {Abs("closed") + " (Permission denied)",
                                           Abs("locked") + " (Permission denied)"};
    if (told != want || !SamePaths({"Documents:open/a.doc", "Documents:after/d.doc"}, got)) {
      for (const auto& t : told) fprintf(stderr, "told: %s\n", t.c_str());
      return 2;
    }
    // A root that cannot be listed at all.
    told.clear();
    CSimpleEnum top;
    AddBuiltInCategories(top);
    top.SetUnreadFolderSink(sink);
    if (!top.EnumerateRoot(platform::FromFsBytes(Abs("locked")))) return 3;
    if (told != std::vector<std::string>{Abs("locked") + " (Permission denied)"}) return 4;
    return 0;
  });
  EXPECT_EQ(status, 0) << (status == 90 ? "could not drop privileges" : "see the child's output above");
}

TEST_F(SimpleEnumTest, DeepTreesStayWithinAFewOpenHandles) {
  // Far deeper than the depth up to which directories keep their handles, under a handle limit
  // that would not allow one handle per level.
  const int levels = 400;
  MakeDeep(root, levels, "d", [&](int i) { return i % 50 == 49 ? "at" + std::to_string(i) + ".jpg" : std::string(); });
  Reports expected;
  std::string rel;
  std::string excluded;
  for (int i = 0; i < levels; ++i) {
    rel += (rel.empty() ? "" : "/") + std::string("d");
    if (i == 299) excluded = rel;  // also far below the depth that keeps handles
    if (i % 50 == 49 && i < 299) expected.push_back("Images:" + rel + "/at" + std::to_string(i) + ".jpg");
  }
  ExpectWalkUnderHandleLimit(expected, excluded);
}

TEST_F(SimpleEnumTest, EachReportedSizeIsThatOfItsOwnFile) {
  // Attributes are read ahead, partly on another thread: a folder listed in several batches with
  // folders among its files, and a chain deep enough that its folders give their handles back,
  // every file with a size of its own.
  Reports expected;
  std::int64_t size = 100;
  auto file = [&](int dirFd, const std::string& rel, const std::string& name) {
    const int fd = openat(dirFd, name.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
    expected.push_back("Images:" + rel + "/" + name + "=" + std::to_string(size++));
  };
  MakeDir("big");
  const int big = open(Abs("big").c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < 700; ++i) file(big, "big", "f" + std::to_string(i) + ".jpg");
  close(big);
  for (int i = 0; i < 30; ++i) {
    const std::string sub = "big/s" + std::to_string(i);
    MakeDir(sub);
    const int fd = open(Abs(sub).c_str(), O_RDONLY | O_DIRECTORY);
    file(fd, sub, "g.jpg");
    close(fd);
  }
  MakeChain(root, ".", static_cast<int>(CSimpleEnum::kOpenHandleDepth) + 20, "d",
            [&](int, const std::string& rel, int fd) {
              for (int j = 0; j < 40; ++j) file(fd, rel, "h" + std::to_string(j) + ".jpg");
            });
  Walk(walker);
  Reports got;
  for (const auto& r : records) {
    got.push_back("Images:" + platform::ToFsBytes(r.Path).substr(root.size() + 1) + "=" + std::to_string(r.Size));
  }
  EXPECT_TRUE(SamePaths(expected, got));
}

TEST_F(SimpleEnumTest, DeepFoldersFullOfMatchesStayWithinAFewOpenHandles) {
  // Every level hands its files to the helper before the walk goes down; under a handle limit that
  // would not allow one handle per level the walk must still find every file.
  const int levels = 300;
  Reports expected;
  MakeChain(root, ".", levels, "d", [&](int, const std::string& rel, int fd) {
    for (int j = 0; j < 40; ++j) {
      const std::string name = "m" + std::to_string(j) + ".mp3";
      close(openat(fd, name.c_str(), O_WRONLY | O_CREAT, 0644));
      expected.push_back("Music:" + rel + "/" + name);
    }
  });
  ExpectWalkUnderHandleLimit(expected);
}

TEST_F(SimpleEnumTest, AFolderMovedAwayDeepDownDoesNotLoseItsFormerParent) {
  // Acts at one particular file: each file is its own send, as the window would see it.
  const fsenum::HandOverProbe oneFileASend(1);
  // Below the depth that keeps handles a folder takes its handle back through its child's "..".
  // When the child has been moved elsewhere meanwhile, that is another folder: the walk must go
  // on in the right one and still find the siblings listed after the moved folder.
  const std::string deep = MakeDeep(root, static_cast<int>(CSimpleEnum::kOpenHandleDepth) + 5, "d",
                                    [](int) { return std::string(); });
  MakeFile(deep + "/x/in.jpg");
  Reports expected = {"Images:" + deep + "/x/in.jpg"};
  for (int i = 0; i < 20; ++i) {
    MakeFile(deep + "/y" + std::to_string(i) + "/f.jpg");
    expected.push_back("Images:" + deep + "/y" + std::to_string(i) + "/f.jpg");
  }
  bool moved = false;
  const Reports got = Walk(walker, [&](std::size_t) {
    if (!moved && records.back().Path == platform::FromFsBytes(Abs(deep + "/x/in.jpg"))) {
      ASSERT_EQ(rename(Abs(deep + "/x").c_str(), Abs("moved-x").c_str()), 0);
      moved = true;
    }
  });
  EXPECT_TRUE(moved);
  EXPECT_TRUE(SamePaths(expected, got));
}

TEST_F(SimpleEnumTest, OtherMountsAreNotEntered) {
  MakeFile("mnt/usb/photo.jpg");
  MakeFile("mnt/keep.jpg");
  walker.SetMountPoints({Abs("mnt/usb"), "/proc"});
  EXPECT_TRUE(SamePaths({"Images:mnt/keep.jpg"}, Walk(walker)));
}

TEST_F(SimpleEnumTest, AMountMissingFromTheTableIsStillNotEntered) {
  // /dev/shm is a mount of its own; with an empty table the walk of /dev must still stay out.
  const std::string marker = "/dev/shm/quorvex-walk-" + std::to_string(getpid()) + ".doc";
  const int fd = open(marker.c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd < 0) GTEST_SKIP() << "no /dev/shm here";
  close(fd);
  CSimpleEnum e;
  e.AddCategory(L"Documents", L"*.doc");
  e.SetMountPoints({});
  const std::string saved = root;
  root = "/dev";
  const Reports got = Walk(e);
  root = saved;
  unlink(marker.c_str());
  for (const auto& r : got) EXPECT_EQ(r.find("shm/"), std::string::npos) << r;
}

// Where the system refuses to open a folder "on this mount only" (an older kernel, or a container
// whose filter forbids the call), the walk must still stay off mounts that are not in its table.
TEST_F(SimpleEnumTest, AMountMissingFromTheTableIsNotEnteredWithoutOpenat2Either) {
  const std::string marker = "/dev/shm/quorvex-walk-" + std::to_string(getpid()) + "-old.doc";
  const int fd = open(marker.c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd < 0) GTEST_SKIP() << "no /dev/shm here";
  close(fd);
  MakeFile("sub/kept.doc");
  test_support::ExpectWithoutSyscall(SYS_openat2, [&] {
    CSimpleEnum e;
    e.AddCategory(L"Documents", L"*.doc");
    e.SetMountPoints({});
    Reports underDev;
    const std::string saved = root;
    root = "/dev";
    WalkInline(e, underDev);
    root = saved;
    for (const auto& r : underDev) {
      if (r.find("shm/") != std::string::npos) {
        fprintf(stderr, "entered another mount: %s\n", r.c_str());
        return false;
      }
    }
    Reports here;
    WalkInline(e, here);
    const auto result = SamePaths({"Documents:sub/kept.doc"}, here);
    if (!result) fprintf(stderr, "%s\n", result.message());
    return static_cast<bool>(result);
  });
  unlink(marker.c_str());
}

TEST_F(SimpleEnumTest, StopDuringAPauseReportsNothingMore) {
  // Acts at one particular file: each file is its own send, as the window would see it.
  const fsenum::HandOverProbe oneFileASend(1);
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
  const Reports got = Walk(walker, [](std::size_t n) {
    if (n == 1) scan::ToggleResume();  // pause while the first file is being handled
  });
  EXPECT_TRUE(stopped);
  EXPECT_EQ(got.size(), 1u) << "no file may be reported after the pause";
}

TEST_F(SimpleEnumTest, FilesReadAheadBeforeAPauseAreReportedAsTheyAreAfterIt) {
  // Acts at one particular file: each file is its own send, as the window would see it.
  const fsenum::HandOverProbe oneFileASend(1);
  // One folder of matching files is listed, and read ahead, before its first report; the scan
  // pauses there, every file grows meanwhile, and the rest must be reported at their new size.
  constexpr int kFiles = 200;
  for (int i = 0; i < kFiles; ++i) MakeFile("f" + std::to_string(i) + ".jpg", 1);
  const int sleepingBefore = platform::testing::SleepingThreads();
  bool resized = false;
  whilePumping = [&] {
    if (!resized && scan::IsPaused() && platform::testing::SleepingThreads() > sleepingBefore) {
      for (int i = 0; i < kFiles; ++i)
        ASSERT_EQ(truncate(Abs("f" + std::to_string(i) + ".jpg").c_str(), 5), 0);
      resized = true;
      scan::ToggleResume();
    }
  };
  Walk(walker, [](std::size_t n) {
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

TEST_F(SimpleEnumTest, PauseAndResumeLoseAndRepeatNothing) {
  // Acts at one particular file: each file is its own send, as the window would see it.
  const fsenum::HandOverProbe oneFileASend(1);
  Reports expected;
  for (int i = 0; i < 60; ++i) {
    const std::string rel = "d" + std::to_string(i % 4) + "/s" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".jpg";
    MakeFile(rel);
    expected.push_back("Images:" + rel);
  }
  whilePumping = [] {
    if (scan::IsPaused()) scan::ToggleResume();
  };
  const Reports got = Walk(walker, [](std::size_t) { scan::ToggleResume(); });  // pause after each
  EXPECT_TRUE(SamePaths(expected, got));
  EXPECT_EQ(got.size(), expected.size()) << "no file twice";
}

TEST_F(SimpleEnumTest, AFailureInsideOneDirectoryEndsOnlyThatLevel) {
  // Acts at one particular file: each file is its own send, as the window would see it.
  const fsenum::HandOverProbe oneFileASend(1);
  MakeFile("a/boom.doc");
  MakeFile("b/ok.doc");
  MakeFile("top.doc");
  Reports got;
  platform::QueueMessageTarget window(FailingAtBoom(got));
  scan::NotifyWindow = window.Handle();
  EXPECT_TRUE(walker.EnumerateRoot(platform::FromFsBytes(root)));
  EXPECT_TRUE(SamePaths({"Documents:a/boom.doc", "Documents:b/ok.doc", "Documents:top.doc"}, got));
}

// A level that fails is told to the sink with its own folder's path and the failure, once; the
// parent goes on.
TEST_F(SimpleEnumTest, AFailureInsideOneDirectoryIsToldWithItsFolder) {
  const fsenum::HandOverProbe oneFileASend(1);
  MakeFile("a/boom.doc");
  MakeFile("a/sub/later.doc");
  MakeFile("b/ok.doc");
  std::vector<std::pair<std::string, std::string>> told;
  walker.SetUnreadFolderSink([&](const std::wstring& path, const std::wstring& reason) {
    told.emplace_back(platform::ToFsBytes(path), platform::ToFsBytes(reason));
  });
  Reports got;
  platform::QueueMessageTarget window(FailingAtBoom(got));
  scan::NotifyWindow = window.Handle();
  EXPECT_TRUE(walker.EnumerateRoot(platform::FromFsBytes(root)));
  EXPECT_TRUE(SamePaths({"Documents:a/boom.doc", "Documents:b/ok.doc"}, got) ||
              SamePaths({"Documents:a/boom.doc", "Documents:b/ok.doc", "Documents:a/sub/later.doc"}, got))
      << "the rest of the failing folder may or may not have come first";
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].first, Abs("a"));
  EXPECT_EQ(told[0].second, "std::bad_alloc");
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
  e.AddCategory(L"Documents", L"*/reports/*.txt");
  EXPECT_TRUE(SamePaths({"Documents:Reports/q1.txt"}, Walk(e)));
}

}  // namespace
