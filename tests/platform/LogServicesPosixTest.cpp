/*
 * Checks platform services against the running Linux system: the temporary path, variable
 * expansion, thread ids, the program's own path and version, local time, private folders and the
 * files opened in them. Expected values come from tables or directly from the kernel. Tests that
 * change variables put them back through EnvGuard, and the folder tests each work in a fresh
 * directory from the PrivateFolder fixture. One test starts a copy of this program, which the
 * start-up probe ends before the test runner begins. Cases with foreign owners run only as root.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "platform/Environment.h"
#include "platform/LocalTime.h"
#include "platform/Module.h"
#include "platform/SafeFile.h"
#include "platform/ThreadId.h"
#include "res/Settings.h"

namespace {

namespace stdfs = std::filesystem;

// A copy of this program started with QUORVEX_MODULE_PROBE=<file> removes its own executable,
// writes the name it then gives itself into <file> and ends, before any test runs.
[[maybe_unused]] const bool g_moduleProbe = [] {
  // Runs while globals are initialised, so before main. Without the variable it returns false and
  // the program goes on as usual.
  const char* out = ::getenv("QUORVEX_MODULE_PROBE");
  if (out == nullptr) return false;
  // The path has to be taken before the unlink, because afterwards the kernel's own name for the
  // executable has changed.
  const std::wstring before = platform::ModuleFileName(nullptr);
  ::unlink(stdfs::path(before).c_str());
  // The temporary stream closes at the end of this statement. That matters because _Exit runs no
  // destructors and flushes nothing.
  std::ofstream(out, std::ios::binary) << stdfs::path(platform::ModuleFileName(nullptr)).string();
  std::_Exit(0);
}();

// Sets or clears environment variables for one test, restoring them afterwards.
class EnvGuard {
 public:
  // A null value clears the variable. The old state is saved before either change.
  void Set(const char* name, const char* value) {
    Save(name);
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvGuard() {
    for (auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

 private:
  // Only the first state seen for a name is kept: a second Set of the same name would otherwise
  // save the test's own value as the one to restore.
  void Save(const char* name) {
    for (auto& s : saved_)
      if (s.first == name) return;
    const char* v = ::getenv(name);
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  // nullopt means the variable was not set, so the destructor clears it instead of setting it to
  // "".
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Trailing slashes are dropped, so "/var/tmp//" gives "/var/tmp", but "/" alone stays. Relative,
// empty and unset values all give "/tmp".
TEST(TempPath, FromTmpdirWhenAbsolute) {
  struct Case {
    const char* tmpdir;  // nullptr: not set
    const wchar_t* path;
  };
  const Case cases[] = {
      {nullptr, L"/tmp"},          {"/var/tmp", L"/var/tmp"}, {"/var/tmp/", L"/var/tmp"},
      {"/var/tmp//", L"/var/tmp"}, {"relative/tmp", L"/tmp"}, {"", L"/tmp"},
      {"/", L"/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tmpdir ? c.tmpdir : "(unset)");
    // One guard for each row, so TMPDIR is restored before the next row starts.
    EnvGuard env;
    env.Set("TMPDIR", c.tmpdir);
    EXPECT_EQ(platform::TempPath(), c.path);
  }
}

TEST(ExpandEnvironmentStrings, Table) {
  EnvGuard env;
  env.Set("TMPDIR", "/scratch");
  env.Set("QV_HOME", "/home/ann");
  // Set but empty counts as set: "[%QV_EMPTY%]" becomes "[]", while the unset QV_UNSET leaves its
  // text as it was.
  env.Set("QV_EMPTY", "");
  // The bytes C3 A9 are é in UTF-8, so the value must be decoded into the single wide character
  // U+00E9.
  env.Set("QV_UTF8", "caf\xC3\xA9");
  env.Set("QV_UNSET", nullptr);
  // Cleared so that the first row reaches the fallback to TMPDIR even where the tester's
  // environment has a TEMP.
  env.Set("TEMP", nullptr);
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  };
  const Case cases[] = {
      {L"%TEMP%/Quorvex/", L"/scratch/Quorvex/"},  // TEMP falls back to the temp path
      {L"%QV_HOME%/x", L"/home/ann/x"},
      {L"a%QV_HOME%b%QV_HOME%c", L"a/home/annb/home/annc"},
      {L"[%QV_EMPTY%]", L"[]"},
      {L"%QV_UTF8%", L"caf\u00E9"},
      {L"%QV_UNSET%/x", L"%QV_UNSET%/x"},  // kept as written
      {L"%qv_home%", L"%qv_home%"},        // names are case-sensitive
      {L"100%% sure", L"100%% sure"},
      {L"50% off", L"50% off"},
      {L"%QV_HOME", L"%QV_HOME"},
      {L"%A=B%", L"%A=B%"},
      {L"", L""},
      {L"no variables", L"no variables"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.in)));
    const auto got = platform::ExpandEnvironmentStrings(c.in);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.out);
  }
  // Once TEMP is set, its own value wins over the temporary path, although TMPDIR is still
  // "/scratch".
  env.Set("TEMP", "/from/temp");
  EXPECT_EQ(platform::ExpandEnvironmentStrings(L"%TEMP%"), std::optional<std::wstring>(L"/from/temp"));
}

TEST(ExpandEnvironmentStrings, ResultLongerThanAPathFails) {
  EnvGuard env;
  env.Set("QV_LONG", std::string(3000, 'x').c_str());
  EXPECT_TRUE(platform::ExpandEnvironmentStrings(L"%QV_LONG%").has_value());
  // 3000 + 1 + 3000 = 6001 characters are refused, while the 3000 above pass. Failure gives no
  // value, not a shortened text.
  EXPECT_FALSE(platform::ExpandEnvironmentStrings(L"%QV_LONG%/%QV_LONG%").has_value());
}

TEST(ThreadId, IsTheKernelsIdAndDiffersBetweenThreads) {
  const std::uint32_t main_id = platform::CurrentThreadId();
  EXPECT_EQ(main_id, static_cast<std::uint32_t>(::syscall(SYS_gettid)));
  // On Linux the first thread's id equals the process id, so this holds only while the test runs
  // on that thread.
  EXPECT_EQ(main_id, static_cast<std::uint32_t>(::getpid()));  // the test's main thread
  std::uint32_t other = 0, other_kernel = 0;
  // The join comes before the results are read, so the two variables need no lock.
  std::thread([&] {
    other = platform::CurrentThreadId();
    other_kernel = static_cast<std::uint32_t>(::syscall(SYS_gettid));
  }).join();
  EXPECT_EQ(other, other_kernel);
  // The main thread is still alive, so the kernel cannot have given its id to the other one.
  EXPECT_NE(other, main_id);
}

// An executable replaced or removed while it runs (an upgrade) is named "<path> (deleted)" by the
// kernel; the program's name must stay its file's name.
TEST(Module, ARemovedExecutableKeepsItsName) {
  const stdfs::path dir = stdfs::temp_directory_path() / ("qv-module-" + std::to_string(::getpid()));
  stdfs::create_directories(dir);
  // The space in the name shows that the path is not cut at the first space when the kernel's "
  // (deleted)" is taken off.
  const stdfs::path copy = dir / "quorvex copy";
  stdfs::copy_file("/proc/self/exe", copy);
  stdfs::permissions(copy, stdfs::perms::owner_all);
  const std::string out = (dir / "name").string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The variable is set in the child only, so the parent's environment stays as it was. The exec
  // replaces the child with the copy, whose probe exits with 0; 127 means that the exec failed.
  if (child == 0) {
    ::setenv("QUORVEX_MODULE_PROBE", out.c_str(), 1);
    ::execl(copy.c_str(), copy.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  // The child must have ended before its output is read and the copy is looked for.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(stdfs::exists(copy)) << "the copy removed itself";
  std::ifstream in(out, std::ios::binary);
  const std::string name((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(name, copy.string());
  stdfs::remove_all(dir);
}

TEST(Module, ExecutablePathAndVersion) {
  // The kernel's link is the reference. A null handle and the own module must both lead to it, as
  // the tests are linked into the executable.
  const std::wstring exe = stdfs::read_symlink("/proc/self/exe").wstring();
  EXPECT_EQ(platform::ModuleFileName(nullptr), exe);
  EXPECT_EQ(platform::ModuleFileName(platform::OwnModule()), exe);
  EXPECT_NE(platform::OwnModule(), nullptr);
  // The build's version, the executable's and the own module's alike.
  const std::string text = QUORVEX_VERSION_TEXT;
  for (platform::ModuleHandle module : {platform::OwnModule(), platform::ModuleHandle{nullptr}}) {
    const auto version = platform::ModuleFileVersion(module);
    ASSERT_TRUE(version.has_value());
    const auto& p = version->parts;
    EXPECT_EQ(std::to_string(p[0]) + "." + std::to_string(p[1]) + "." + std::to_string(p[2]) + "." +
                  std::to_string(p[3]),
              text);
  }
  // An address that is no module's load address.
  int local = 0;
  EXPECT_EQ(platform::ModuleFileName(&local), L"");
  EXPECT_FALSE(platform::ModuleFileVersion(&local).has_value());
}

// The log's time stamp shows whole milliseconds: what is left of the second is dropped, never
// rounded up into the next second.
TEST(LocalTime, MillisecondsAreTruncated) {
  // 999999 ns is just short of a millisecond and gives 0. 999999999 ns gives 999, where rounding
  // would reach 1000.
  const std::pair<std::int32_t, int> cases[] = {{0, 0}, {999999, 0}, {1000000, 1}, {123456789, 123}, {999999999, 999}};
  for (const auto& [nanoseconds, milliseconds] : cases) {
    platform::CalendarTime t;
    ASSERT_TRUE(platform::UtcToLocal(1700000000, nanoseconds, t));
    EXPECT_EQ(t.milliseconds, milliseconds) << nanoseconds << " ns";
  }
}

// Gives each test its own new folder, root_, which mkdtemp makes with mode 0700 and the current
// user as owner.
class PrivateFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so it needs a string it can change.
    std::string templ = (stdfs::temp_directory_path() / "qv-platform-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
  }
  void TearDown() override {
    // With an error code remove_all reports a failure instead of throwing out of the teardown.
    std::error_code ec;
    stdfs::remove_all(root_, ec);
  }
  // rel must be relative: joining an absolute path would replace root_ and lead outside the test's
  // folder.
  std::string At(const std::string& rel) const { return (root_ / rel).string(); }
  stdfs::path root_;
};

TEST_F(PrivateFolder, CreatedWithParentsAndMode0700) {
  ASSERT_TRUE(platform::CreatePrivateFolder(stdfs::path(At("a/b/Quorvex/")).wstring()));
  for (const char* rel : {"a", "a/b", "a/b/Quorvex"}) {
    struct stat st {};
    ASSERT_EQ(::lstat(At(rel).c_str(), &st), 0) << rel;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << rel;
    // The mask 07777 also covers the setuid, setgid and sticky bits, so none of them may be set
    // either.
    EXPECT_EQ(st.st_mode & 07777, 0700u) << rel;
  }
  // An existing folder of ours is fine too.
  EXPECT_TRUE(platform::CreatePrivateFolder(stdfs::path(At("a/b/Quorvex")).wstring()));
}

TEST_F(PrivateFolder, RefusesLinksFilesAndForeignFolders) {
  stdfs::create_directory(At("real"));
  stdfs::create_directory_symlink(At("real"), At("link"));
  { std::ofstream(At("file")) << "x"; }
  EXPECT_FALSE(platform::CreatePrivateFolder(stdfs::path(At("link")).wstring()));
  // Tested apart from "link" because a trailing slash makes the system resolve the link to its
  // folder, which would hide it from a plain lstat.
  EXPECT_FALSE(platform::CreatePrivateFolder(stdfs::path(At("link/")).wstring()));
  EXPECT_FALSE(platform::CreatePrivateFolder(stdfs::path(At("file")).wstring()));
  EXPECT_FALSE(platform::CreatePrivateFolder(stdfs::path(At("file/sub")).wstring()));
  EXPECT_FALSE(platform::CreatePrivateFolder(L""));
  // Only root can give a folder to another user, so this case is left out for anyone else.
  if (::geteuid() == 0) {
    stdfs::create_directory(At("theirs"));
    ASSERT_EQ(::chown(At("theirs").c_str(), 12345, 12345), 0);
    EXPECT_FALSE(platform::CreatePrivateFolder(stdfs::path(At("theirs")).wstring()));
  }
}

TEST_F(PrivateFolder, SafeFileOpensOnlyOurOwnRegularFiles) {
  using platform::SafeFile;
  {
    // The inner blocks close each file before the next open. Append carries on at the end: 3
    // bytes, then 2 more, give position 5. Truncate brings the size back to 0.
    SafeFile f = SafeFile::OpenForWrite(At("new.log"), SafeFile::Mode::Append);
    ASSERT_TRUE(f.is_open());
    EXPECT_TRUE(f.Write("abc", 3));
    EXPECT_EQ(f.Position(), 3);
    EXPECT_EQ(f.Size(), 3);
  }
  struct stat st {};
  ASSERT_EQ(::stat(At("new.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  {
    SafeFile f = SafeFile::OpenForWrite(At("new.log"), SafeFile::Mode::Append);
    ASSERT_TRUE(f.is_open());
    EXPECT_TRUE(f.Write("de", 2));
    EXPECT_EQ(f.Position(), 5);
  }
  {
    SafeFile f = SafeFile::OpenForWrite(At("new.log"), SafeFile::Mode::Truncate);
    ASSERT_TRUE(f.is_open());
    EXPECT_EQ(f.Size(), 0);
  }
  // Opening a FIFO for writing normally waits for a reader, so this entry also shows that the open
  // returns.
  ASSERT_EQ(::mkfifo(At("fifo").c_str(), 0600), 0);
  stdfs::create_symlink(At("new.log"), At("link.log"));
  stdfs::create_directory(At("dir"));
  // From here on new.log has two names, and the loop expects its second name to be refused.
  stdfs::create_hard_link(At("new.log"), At("hard.log"));
  for (const char* rel : {"fifo", "link.log", "dir", "hard.log", "missing/x.log"}) {
    SafeFile f = SafeFile::OpenForWrite(At(rel), SafeFile::Mode::Truncate);
    EXPECT_FALSE(f.is_open()) << rel;
    EXPECT_NE(f.error(), 0u) << rel;
    // A file that did not open still answers calls: position -1, and writes fail.
    EXPECT_EQ(f.Position(), -1) << rel;
    EXPECT_FALSE(f.Write("x", 1)) << rel;
  }
}

// Only our own folder is made: the folders above it (the temporary folder) are not ours to make.
TEST_F(PrivateFolder, CreateMakesOnlyTheLastFolder) {
  EXPECT_FALSE(platform::PrivateFolder::Create(stdfs::path(At("missing/Quorvex")).wstring()).is_open());
  EXPECT_FALSE(stdfs::exists(At("missing")));
  // The reason is an optional argument: the call above does without it, this one reads back the
  // kind and the text.
  platform::FolderError why;
  EXPECT_FALSE(platform::PrivateFolder::Create(stdfs::path(At("missing/Quorvex")).wstring(), &why).is_open());
  EXPECT_EQ(why.kind, platform::FolderError::Kind::Create);
  EXPECT_EQ(platform::DescribeFolderError(why),
            "cannot create " + At("missing/Quorvex") + ": No such file or directory");
  EXPECT_TRUE(platform::PrivateFolder::Create(stdfs::path(At("Quorvex")).wstring()).is_open());
  struct stat st {};
  ASSERT_EQ(::lstat(At("Quorvex").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// A folder the user names is walked one component at a time: a symbolic link on the way is
// followed only when it is this user's or root's, so that another user's link cannot send our
// files elsewhere. The folders that are missing are made private.
TEST_F(PrivateFolder, ChosenFolderFollowsOnlyOwnAndRootsLinks) {
  using Kind = platform::FolderError::Kind;
  const bool root = ::geteuid() == 0;
  stdfs::create_directory(At("real"));
  stdfs::create_directory_symlink(At("real"), At("own"));
  stdfs::create_directory_symlink("real", At("rel"));     // relative to the link's folder
  stdfs::create_directory_symlink(At("own"), At("chain"));  // a link to a link
  // A link to itself never reaches a folder, and the walk has to end with ELOOP.
  stdfs::create_directory_symlink(At("loop"), At("loop"));
  { std::ofstream(At("file")) << "x"; }
  if (root) {
    stdfs::create_directory_symlink(At("real"), At("theirs"));
    // lchown changes the owner of the link itself; chown would follow it and give "real" away
    // instead.
    ASSERT_EQ(::lchown(At("theirs").c_str(), 65534, 65534), 0);
  }
  struct Case {
    std::string path;
    const char* made;  // where the folder really is, relative; nullptr when refused
    Kind kind;
    std::string at;  // where a refusal stopped
    std::uint32_t code;
    bool needs_root;
  };
  // "chain/y" goes through chain and own to real, so the folder is real/y. A refusal names the
  // path walked so far as it was written: "real/../theirs/" stops at "real/../theirs", with the
  // dots kept and the last slash gone.
  const Case cases[] = {
      {At("new/a/b"), "new/a/b", Kind::None, "", 0, false},
      {At("own"), "real", Kind::None, "", 0, false},
      {At("own/sub") + "/", "real/sub", Kind::None, "", 0, false},
      {At("rel/x"), "real/x", Kind::None, "", 0, false},
      {At("chain/y"), "real/y", Kind::None, "", 0, false},
      {At("real/../own"), "real", Kind::None, "", 0, false},
      {"rel/relative", "real/relative", Kind::None, "", 0, false},  // from the current folder
      {At("theirs"), nullptr, Kind::Link, At("theirs"), 0, true},
      {At("theirs/sub2"), nullptr, Kind::Link, At("theirs"), 0, true},
      {At("real/../theirs/"), nullptr, Kind::Link, At("real/../theirs"), 0, true},
      {At("file"), nullptr, Kind::Open, At("file"), ENOTDIR, false},
      {At("file/x"), nullptr, Kind::Open, At("file"), ENOTDIR, false},
      {At("loop/x"), nullptr, Kind::Open, At("loop"), ELOOP, false},
  };
  const stdfs::path before = stdfs::current_path();
  // The row "rel/relative" is resolved from the current folder, which is shared by the whole
  // process.
  stdfs::current_path(root_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.needs_root && !root) continue;  // cannot give a link away
    platform::FolderError why;
    const platform::PrivateFolder folder = platform::PrivateFolder::OpenChosen(c.path, why);
    ASSERT_EQ(folder.is_open(), c.made != nullptr) << platform::DescribeFolderError(why);
    EXPECT_EQ(why.kind, c.kind);
    if (c.made == nullptr) {
      EXPECT_EQ(why.path, c.at);
      EXPECT_EQ(why.code, c.code);
      if (c.kind == Kind::Link) {
        EXPECT_EQ(why.owner, 65534);
        EXPECT_EQ(platform::DescribeFolderError(why),
                  c.at + " is a symbolic link of another user (uid 65534), not followed");
      }
      // A refused folder cannot hold the probe file, so the row ends here.
      continue;
    }
    // The files go into the folder that was opened.
    { platform::SafeFile f = folder.OpenForWrite("probe", platform::SafeFile::Mode::Truncate); EXPECT_TRUE(f.is_open()); }
    EXPECT_TRUE(stdfs::is_regular_file(At(std::string(c.made) + "/probe")));
  }
  // Goes back before the teardown removes root_, or later tests would run in a deleted folder.
  stdfs::current_path(before);
  struct stat st {};
  // The folders made on the way count as well as the last one: "new/a/b" made three, each with
  // mode 0700.
  for (const char* made : {"new", "new/a", "new/a/b", "real/sub"}) {
    ASSERT_EQ(::lstat(At(made).c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
  }
  EXPECT_FALSE(stdfs::exists(At("real/sub2"))) << "a folder was made behind another user's link";
}

// Root's links are followed for every user (as /var/run leads to /run): a real user, not root,
// opens a folder through one.
TEST_F(PrivateFolder, ChosenFolderFollowsRootsLinkForAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run a part as another user";
  // mkdtemp's mode 0700 would stop the other user at root_ itself, before any link is reached.
  ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
  stdfs::create_directory(At("theirs"));
  ASSERT_EQ(::chown(At("theirs").c_str(), 65534, 65534), 0);
  stdfs::create_directory_symlink(At("theirs"), At("roots-link"));
  stdfs::create_directory_symlink(At("theirs"), At("theirs/own-link"));
  ASSERT_EQ(::lchown(At("theirs/own-link").c_str(), 65534, 65534), 0);
  // roots-link belongs to root and own-link to the user; both lead to "theirs", so the new folder
  // is theirs/lists.
  const std::string through = At("roots-link/own-link/lists");
  // Giving up root cannot be undone, so it happens in a child, and the parent stays root for the
  // rest of the tests.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, because after setuid the process may no longer change it. Exit code 2
    // tells this failure from a refused folder, which gives 1.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    platform::FolderError why;
    ::_exit(platform::PrivateFolder::OpenChosen(through, why).is_open() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(stdfs::is_directory(At("theirs/lists")));
}

}  // namespace
