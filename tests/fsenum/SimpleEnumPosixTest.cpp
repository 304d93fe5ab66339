// The walk's cases that are about Linux itself: symbolic links, POSIX modes and users, the
// process's limit of open handles, byte names that are not UTF-8, and other mounts met without
// the mount table. (Trees deeper than PATH_MAX: DeepWalkPosixTest.cpp; Windows has its own:
// WindowsWalkTest.cpp.)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "SimpleEnumFixture.h"
#include "tests/platform/WithoutSyscall.h"

namespace {

using simple_enum_test::SimpleEnumTest;
using fsenum::CSimpleEnum;
using treetest::Reports;
using treetest::SamePaths;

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

TEST_F(SimpleEnumTest, AMountMissingFromTheTableIsStillNotEntered) {
  // /dev/shm is a mount of its own; with an empty table the walk of /dev must still stay out.
  const std::string marker = "/dev/shm/quorvex-walk-" + std::to_string(getpid()) + ".doc";
  const int fd = open(marker.c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd < 0) GTEST_SKIP() << "no /dev/shm here";
  close(fd);
  CSimpleEnum e;
  e.AddCategory(L"Documents", L"*.doc");
  e.SetMountTable({});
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
    e.SetMountTable({});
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

}  // namespace
