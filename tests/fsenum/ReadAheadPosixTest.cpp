// The folder readers on Linux's own terms: another mount the table does not name (under /dev),
// and the handle budget of a deep walk under a process limit (a forked child with setrlimit).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <string>

#include "ReadAheadFixture.h"
#include "fsenum/SimpleEnum.h"
#include "fsenum/testing/SimpleEnumProbe.h"

using fsenum::CSimpleEnum;
using fsenum::SimpleEnumProbe;
using treetest::Reports;

namespace {

using ReadAheadPosixTest = treetest::ReadAheadFixture;

TEST_F(ReadAheadPosixTest, NeverReadsAnotherMountMissingFromTheTable) {
  // /dev/shm and the like are mounts of their own under /dev; with an empty table only the
  // system's "stay on this mount" keeps the readers out.
  struct stat devStat;
  ASSERT_EQ(stat("/dev", &devStat), 0);
  bool otherMount = false;
  for (const char* m : {"/dev/shm", "/dev/pts", "/dev/mqueue"}) {
    struct stat st;
    otherMount = otherMount || (stat(m, &st) == 0 && st.st_dev != devStat.st_dev);
  }
  if (!otherMount) GTEST_SKIP() << "no other mount under /dev here";
  CSimpleEnum e;
  e.AddCategory(L"Documents", L"*.doc");
  e.SetMountTable({});
  const std::string saved = root;
  root = "/dev";
  Reports got;
  const std::set<std::string> read = WalkWatched(e, got);
  root = saved;
  EXPECT_FALSE(read.empty()) << "the readers read nothing under /dev";
  for (const auto& r : read) {
    struct stat st;
    if (lstat(r.c_str(), &st) != 0) continue;  // gone since
    EXPECT_EQ(st.st_dev, devStat.st_dev) << "read ahead on another mount: " << r;
  }
}

TEST_F(ReadAheadPosixTest, ReadersStayWithinAFewHandlesOnADeepWalk) {
  // Every level of a chain far deeper than the levels that keep their handles asks for its two
  // folders; under a handle limit that would not allow a handle per level, the walk must still
  // find the file of every level.
  const int levels = 300;
  Reports expected;
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  std::string rel;
  for (int i = 0; i < levels; ++i) {
    mkdirat(fd, "s", 0755);
    mkdirat(fd, "d", 0755);
    const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
    rel += (rel.empty() ? "" : "/") + std::string("d");
    close(openat(fd, "f.doc", O_WRONLY | O_CREAT, 0644));
    expected.push_back("Documents:" + rel + "/f.doc");
  }
  close(fd);
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const rlim_t handles = CSimpleEnum::kOpenHandleDepth + 40;
    const struct rlimit lim = {handles, handles};
    if (setrlimit(RLIMIT_NOFILE, &lim) != 0) _exit(90);
    CSimpleEnum e;
    e.AddCategory(L"Documents", L"*.doc");
    std::atomic<int> read{0};
    SimpleEnumProbe::WatchReadAhead(e, [&](const std::string&) { ++read; });
    Reports got;
    WalkInline(e, got);
    const auto result = treetest::SamePaths(expected, got);
    if (!result) fprintf(stderr, "%s\n", result.message());
    if (read < levels) fprintf(stderr, "only %d folders read ahead\n", read.load());
    _exit(result && read >= levels ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
