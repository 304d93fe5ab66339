// The readers that read folders ahead of the walk must stay inside what the walk itself enters:
// never a folder it skips (excluded, a link, a mount point of the table) and never another mount,
// even one the table does not name; and within their few handles however deep the walk goes.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>

#include "TreeFixture.h"
#include "fsenum/SimpleEnum.h"
#include "fsenum/testing/SimpleEnumProbe.h"

using fsenum::CSimpleEnum;
using fsenum::SimpleEnumProbe;
using treetest::Reports;

namespace {

class ReadAheadTest : public treetest::TreeFixture {
 protected:
  // Walks with the readers watched; every folder they opened, as full paths.
  std::set<std::string> WalkWatched(CSimpleEnum& e, Reports& got) {
    std::mutex mutex;
    std::set<std::string> read;
    SimpleEnumProbe::WatchReadAhead(e, [&](const std::string& path) {
      std::lock_guard<std::mutex> lock(mutex);
      read.insert(path);
    });
    got = Walk(e);
    return read;
  }
};

TEST_F(ReadAheadTest, ReadsOnlyFoldersTheWalkEnters) {
  // Every folder the walk enters holds one match, so the folders entered are those of the reports.
  const char* const entered[] = {"a", "a/b", "a/b/c", "keep", "keep/deep", "wide/0", "wide/1",
                                 "wide/2", "wide/3", "wide/4", "wide/5", "wide/6", "wide/7"};
  for (const char* d : entered) MakeFile(std::string(d) + "/x.doc");
  // Folders the walk must not enter, each with a match of its own and folders below.
  const char* const skipped[] = {"excluded/in/deeper", "a/b/Excluded2/x", "mnt/usb/inner",
                                 "wide/real/under"};
  for (const char* d : skipped) MakeFile(std::string(d) + "/no.doc");
  MakeLink("wide/link", "real");       // a link to a folder
  MakeLink("a/uplink", "..");          // a link up the tree
  CSimpleEnum e;
  AddBuiltInCategories(e);
  e.AddExclusion(platform::FromFsBytes(Abs("excluded")));
  e.AddExclusion(platform::FromFsBytes(Abs("a/b/excluded2")));  // case does not matter
  e.AddExclusion(platform::FromFsBytes(Abs("wide/real")));
  e.SetMountPoints({Abs("mnt/usb")});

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

TEST_F(ReadAheadTest, NeverReadsAnotherMountMissingFromTheTable) {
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
  e.SetMountPoints({});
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

TEST_F(ReadAheadTest, ReadersStayWithinAFewHandlesOnADeepWalk) {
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
