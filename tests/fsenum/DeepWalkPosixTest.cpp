// The walk on trees deeper than any path the system's path calls take (PATH_MAX), and under a
// small limit of open handles: every file is reported with its whole path, and a folder is either
// read to its end or told to the sink, never passed over in silence. The trees are made by handle
// (mkdirat/openat), one level at a time, as no full path of that length can be used.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fsenum/testing/SimpleEnumProbe.h"
#include "SimpleEnumFixture.h"

namespace {

using fsenum::CSimpleEnum;
using fsenum::SimpleEnumProbe;
using simple_enum_test::kOneFileASend;
using simple_enum_test::SimpleEnumTest;
using treetest::Reports;
using treetest::SamePaths;

// A chain of `levels` folders named `name` in the folder `dir` (relative to `root`), made by
// handle; `fill` runs in each, given its level (0 = the first below `dir`) and a handle on it.
// Returns the chain's folders' relative paths, the first level first.
std::vector<std::string> MakeChain(const std::string& root, const std::string& dir, int levels,
                                   const std::string& name, const std::function<void(int, int)>& fill) {
  std::vector<std::string> rels;
  int fd = open((root + "/" + dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return rels;
  std::string rel = dir;
  for (int i = 0; i < levels; ++i) {
    if (mkdirat(fd, name.c_str(), 0755) != 0) break;
    const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
    if (fd < 0) break;
    rel += "/" + name;
    rels.push_back(rel);
    fill(i, fd);
  }
  if (fd >= 0) close(fd);
  return rels;
}

void Touch(int dirFd, const std::string& name) { close(openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)); }

// What the sink was told, "path (reason)", and whether the walk reported `expected` and told nothing.
struct Told {
  std::vector<std::string> folders;
  void Watch(CSimpleEnum& e) {
    e.SetUnreadFolderSink([this](const std::wstring& path, const std::wstring& reason) {
      folders.push_back(platform::ToFsBytes(path) + " (" + platform::ToFsBytes(reason) + ")");
    });
  }
};

// Runs `body` in a forked child whose limit of open handles is `handles`; the child's exit status
// is the result (0 = passed, 90 = the limit could not be set). The child writes its own failures.
int InChildWithHandleLimit(rlim_t handles, const std::function<int()>& body) {
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const struct rlimit lim = {handles, handles};
    if (setrlimit(RLIMIT_NOFILE, &lim) != 0) _exit(90);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

TEST_F(SimpleEnumTest, PathsOfAnyLengthAreReportedWithTheirWholePath) {
  // Each chain passes PATH_MAX (4,096 bytes) far below its end: long names soon, one-letter names
  // after some 2,000 levels, and 20,000 levels deep, far below what a walk on the call stack
  // could reach.
  struct Chain {
    const char* dir;
    int levels;
    std::string name;
    int fileEvery;
  };
  const std::vector<Chain> chains = {
      {"long-names", 22, std::string(200, 'n'), 1},
      {"short-names", 2200, "d", 100},
      {"very-deep", 20000, "d", 1000},
  };
  Reports expected;
  std::size_t longest = 0;
  for (const Chain& c : chains) {
    MakeDir(c.dir);
    const auto rels = MakeChain(root, c.dir, c.levels, c.name, [&](int i, int fd) {
      if ((i + 1) % c.fileEvery == 0) Touch(fd, "f.mp3");
    });
    ASSERT_EQ(rels.size(), static_cast<std::size_t>(c.levels)) << c.dir << ": " << strerror(errno);
    for (int i = c.fileEvery - 1; i < c.levels; i += c.fileEvery) {
      expected.push_back("Music:" + rels[static_cast<std::size_t>(i)] + "/f.mp3");
      longest = std::max(longest, root.size() + 1 + rels[static_cast<std::size_t>(i)].size() + 6);
    }
  }
  ASSERT_GT(longest, 40000u) << "the tree must reach far beyond PATH_MAX";
  Told told;
  told.Watch(walker);
  EXPECT_TRUE(SamePaths(expected, Walk(walker)));
  EXPECT_EQ(told.folders, std::vector<std::string>{}) << "no folder may go unread";
  // The records carry the whole path, byte for byte: the deepest one is as long as it is on disk.
  std::size_t reportedLongest = 0;
  for (const auto& r : records) reportedLongest = std::max(reportedLongest, platform::ToFsBytes(r.Path).size());
  EXPECT_EQ(reportedLongest, longest);
}

TEST_F(SimpleEnumTest, ADeepChainUnderALowHandleLimitIsWalkedToTheEnd) {
  // 64 handles, as `ulimit -n 64` gives: far fewer than the levels that keep their handles in a
  // process with the usual limit, and fewer than the helpers and the kept levels would take.
  const int levels = 2200;
  Reports expected;
  const auto rels = MakeChain(root, ".", levels, "d", [&](int i, int fd) {
    if (i % 100 == 99) Touch(fd, "f.mp3");
  });
  ASSERT_EQ(rels.size(), static_cast<std::size_t>(levels));
  for (int i = 99; i < levels; i += 100) expected.push_back("Music:" + rels[static_cast<std::size_t>(i)].substr(2) + "/f.mp3");
  const int status = InChildWithHandleLimit(64, [&] {
    CSimpleEnum e;
    AddBuiltInCategories(e);
    Told told;
    told.Watch(e);
    Reports got;
    WalkInline(e, got);
    const auto result = SamePaths(expected, got);
    if (!result) fprintf(stderr, "%s\n", result.message());
    for (const auto& t : told.folders) fprintf(stderr, "told: %.200s...\n", t.c_str());
    return result && told.folders.empty() ? 0 : 1;
  });
  EXPECT_EQ(status, 0) << (status == 90 ? "could not set the handle limit" : "see the child's output above");
}

// Another part of the program takes every free handle while the walk is deep down: the walk's
// next open fails with "Too many open files". It must give back what it can do without (its
// helpers' handles, the handles of levels it is not in) and go on, not lose the rest of the tree.
TEST_F(SimpleEnumTest, AWalkShortOfHandlesGivesSomeBackAndGoesOn) {
  const int levels = 300;
  const std::size_t takeAt = 40;  // the depth below the root where the handles are taken
  Reports expected;
  const auto rels = MakeChain(root, ".", levels, "d", [&](int, int fd) { Touch(fd, "f.doc"); });
  ASSERT_EQ(rels.size(), static_cast<std::size_t>(levels));
  for (const auto& rel : rels) expected.push_back("Documents:" + rel.substr(2) + "/f.doc");
  const int status = InChildWithHandleLimit(CSimpleEnum::kOpenHandleDepth + 40, [&] {
    CSimpleEnum e;
    AddBuiltInCategories(e);
    Told told;
    told.Watch(e);
    // The readers see each folder before the walk enters it, and the walk waits for them: the
    // handles are taken at one known depth, whatever order the folders list their entries in.
    std::atomic<int> taken{0};
    SimpleEnumProbe::WatchReadAhead(e, [&](const std::string& path) {
      if (taken.load() > 0 || std::count(path.begin() + static_cast<long>(root.size()), path.end(), '/') < static_cast<long>(takeAt)) return;
      while (dup(0) >= 0) ++taken;
    });
    Reports got;
    WalkInline(e, got);
    if (taken.load() == 0) {
      fprintf(stderr, "no handle was taken\n");
      return 3;
    }
    const auto result = SamePaths(expected, got);
    if (!result) fprintf(stderr, "%s\n", result.message());
    for (const auto& t : told.folders) fprintf(stderr, "told: %.200s...\n", t.c_str());
    return result && told.folders.empty() ? 0 : 1;
  });
  EXPECT_EQ(status, 0) << (status == 90 ? "could not set the handle limit" : "see the child's output above");
}

// Whether, in the folder `dirFd`, some entry named like a file ("*.doc") is listed after "d".
bool AFileListsAfterD(int dirFd) {
  DIR* d = fdopendir(dup(dirFd));
  if (!d) return false;
  rewinddir(d);  // the duplicate shares the position of earlier listings
  bool seenD = false, after = false;
  while (const struct dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "d") seenD = true;
    else if (seenD && name.size() > 4 && name.compare(name.size() - 4, 4, ".doc") == 0) after = true;
  }
  closedir(d);
  return after;
}

// Another part of the program takes every free handle, again and again, while the walk is deep
// down: on its way back up the walk cannot take its folders up again, however many handles it
// gives back. Each folder it cannot finish must be told to the sink; no file may go missing
// without one of its folders told.
TEST_F(SimpleEnumTest, AWalkOutOfHandlesTellsEveryFolderItCannotFinish) {
  const int levels = 200;
  const std::size_t takeFrom = 150;  // files this deep take the handles when they are reported
  Reports expected;
  std::vector<std::string> folders;  // relative, the first level first
  {
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string rel;
    for (int i = 0; i < levels; ++i) {
      mkdirat(fd, "d", 0755);
      const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(fd);
      ASSERT_GE(next, 0);
      fd = next;
      rel += (rel.empty() ? "" : "/") + std::string("d");
      folders.push_back(rel);
      // Files on both sides of the next folder in the listing, whatever order the file system
      // lists names in: the walk comes back to this folder for the files after it.
      int made = 0;
      if (i + 1 < levels) mkdirat(fd, "d", 0755);
      do {
        const std::string name = "f" + std::to_string(made++) + ".doc";
        Touch(fd, name);
        expected.push_back("Documents:" + rel + "/" + name);
      } while (i + 1 < levels && made < 400 && (made < 2 || !AFileListsAfterD(fd)));
      ASSERT_TRUE(i + 1 == levels || AFileListsAfterD(fd)) << "level " << i;
    }
    close(fd);
  }
  const int status = InChildWithHandleLimit(CSimpleEnum::kOpenHandleDepth + 40, [&] {
    // Each file is its own send: the handles are taken while exactly the deep file is handled.
    CSimpleEnum e(kOneFileASend);
    AddBuiltInCategories(e);
    std::vector<std::string> told;  // relative paths of the folders told
    e.SetUnreadFolderSink([&](const std::wstring& path, const std::wstring& reason) {
      const std::string bytes = platform::ToFsBytes(path);
      told.push_back(bytes.size() > root.size() ? bytes.substr(root.size() + 1) : "");
      if (platform::ToFsBytes(reason) != "Too many open files")
        fprintf(stderr, "told for another reason: %s\n", platform::ToFsBytes(reason).c_str());
    });
    Reports got;
    int taken = 0;
    platform::QueueMessageTarget window([&](const platform::Message& message) -> platform::LResult {
      if (auto* batch = message.Body<scan::FoundBatch>(); message.id == scan::WM_ENUM_FILE_FOUND && batch)
        for (const scan::FoundFile& file : batch->Files()) {
          got.push_back(Entry(*file.category, file.record));
          const std::string& r = got.back();
          if (static_cast<std::size_t>(std::count(r.begin(), r.end(), '/')) >= takeFrom)
            while (dup(0) >= 0) ++taken;
        }
      return 0;
    });
    scan::NotifyWindow = window.Handle();
    e.EnumerateRoot(platform::FromFsBytes(root));
    if (taken == 0 || told.empty()) {
      fprintf(stderr, "taken %d handles, told %zu folders: the walk never ran short\n", taken, told.size());
      return 3;
    }
    std::sort(got.begin(), got.end());
    if (std::adjacent_find(got.begin(), got.end()) != got.end()) {
      fprintf(stderr, "a file was reported twice\n");
      return 4;
    }
    int missing = 0;
    for (const auto& x : expected) {
      if (std::binary_search(got.begin(), got.end(), x)) continue;
      const std::string file = x.substr(x.find(':') + 1);
      bool covered = false;
      for (const auto& t : told) covered = covered || file.compare(0, t.size() + 1, t + "/") == 0;
      if (!covered && ++missing <= 3) fprintf(stderr, "lost without a word: %.80s... (%zu bytes)\n", file.c_str(), file.size());
    }
    return missing == 0 ? 0 : 1;
  });
  EXPECT_EQ(status, 0) << (status == 90 ? "could not set the handle limit" : "see the child's output above");
}

}  // namespace
