// The walk on trees deeper than any path the system's path calls take (PATH_MAX), and under a
// small limit of open handles: every file is reported with its whole path, and a folder is either
// read to its end or told to the sink, never passed over in silence. The trees are made by handle
// (mkdirat/openat), one level at a time, as no full path of that length can be used.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fsenum/testing/HandOverProbe.h"
#include "fsenum/testing/SimpleEnumProbe.h"
#include "SimpleEnumFixture.h"

namespace {

using fsenum::CSimpleEnum;
using fsenum::SimpleEnumProbe;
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

}  // namespace
