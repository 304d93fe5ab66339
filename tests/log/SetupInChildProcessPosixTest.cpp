// ConfigureLog switches the process-wide log on and can run only once per process, so every
// case sets the log up in a forked child (a death-test style subprocess) and the parent reads
// the files the child left behind.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <locale>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "log/Log.h"
#include "log/Module.h"
#include "log/Setup.h"
#include "log/testing/LevelName.h"
#include "res/Settings.h"
#include "tests/log/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace stdfs = std::filesystem;
using qlog_test::ReadFile;
using qlog_test::TempDir;

// Runs `body` in a forked child; the child's exit code is body's result (0 = its own checks
// passed; it explains a failure on stderr).
void InChild(const std::function<int()>& body) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(std::exit(body()), ::testing::ExitedWithCode(0), "");
}

int Check(bool ok, const char* what) {
  if (!ok) std::fprintf(stderr, "child check failed: %s\n", what);
  return ok ? 0 : 1;
}

struct Record {
  std::string level;  // the 8-character text or ""
  std::string thread_id;
  int number = 0;
  std::string tag;
  std::string message;
};

// Splits a log file into records; every byte must belong to a record of the line format.
std::vector<Record> Parse(const std::string& text) {
  static const std::regex record(
      R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} (\[debug\] |\[info\]  |\[warn\]  |\[ERROR\] |\[FATAL\] |) \[Thread ID: ([0-9,.]+)\] \[Log #(\d+)\] (.*?)\r\n([\s\S]*?)\r\n\r\n)");
  std::vector<Record> out;
  auto it = text.cbegin();
  std::smatch m;
  while (it != text.cend()) {
    if (!std::regex_search(it, text.cend(), m, record, std::regex_constants::match_continuous)) {
      ADD_FAILURE() << "not a record at byte " << (it - text.cbegin()) << ": "
                    << testing::PrintToString(std::string(it, text.cend()).substr(0, 200));
      break;
    }
    out.push_back({m[1], m[2], std::stoi(m[3]), m[4], m[5]});
    it = m[0].second;
  }
  return out;
}

std::string ExeName() { return stdfs::read_symlink("/proc/self/exe").filename().string(); }
stdfs::path ExeFolder() { return stdfs::read_symlink("/proc/self/exe").parent_path(); }

std::string Banner() {
  const std::string line(72, '-');
  return line + "\r\n\t" + ExeName() + " version is " + QUORVEX_VERSION_TEXT + " (loaded by " + ExeName() + ")\r\n" +
         line;
}

class Setup : public ::testing::Test {
 protected:
  // The children see TMPDIR = this test's folder and the C.UTF-8 locale (built into glibc).
  void SetUp() override {
    for (const char* name : {"TMPDIR", "TEMP", "LANG", "LC_ALL"}) {
      const char* v = ::getenv(name);
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    ::setenv("TMPDIR", tmp_.path().c_str(), 1);
    ::unsetenv("TEMP");
    ::setenv("LANG", "C.UTF-8", 1);
    ::unsetenv("LC_ALL");
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  std::string LogPath() const { return tmp_ / ("Quorvex/" + ExeName() + ".log"); }

  TempDir tmp_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The start-up's own arguments: records made before set-up come first, with the thread and level
// they were made with, then the header, then what follows.
TEST_F(Setup, StartupArgumentsReplayHeldRecordsThenWriteTheHeader) {
  stdfs::create_directories(tmp_ / "Quorvex");
  ::chmod((tmp_ / "Quorvex").c_str(), 0700);  // as an earlier run left it
  qlog_test::WriteFile(LogPath(), "a log of an earlier run\n");
  InChild([] {
    LOG_DEBUG(L"before set-up on the main thread");
    std::thread([] { LOG_ERROR(L"before set-up on another thread " << 42); }).join();
    qlog::ConfigureLog(L"%TEMP%/Quorvex/", qlog::ModuleFileName(platform::OwnModule()) + L".log", 0x200000, 1,
                        L"full", true);
    LOG_DEBUG(L"after set-up: caf\u00E9");
    return Check(qlog::LogThreshold() == 0, "threshold 0 for full");
  });

  const auto records = Parse(ReadFile(LogPath()));
  ASSERT_EQ(records.size(), 4u) << ReadFile(LogPath());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(records[i].number, i + 1);
  EXPECT_EQ(records[0].level, "[debug] ");
  EXPECT_EQ(records[0].message, "before set-up on the main thread");
  EXPECT_EQ(records[1].level, "[ERROR] ");
  EXPECT_EQ(records[1].message, "before set-up on another thread 42");
  EXPECT_NE(records[1].thread_id, records[0].thread_id);
  EXPECT_EQ(records[2].level, "");
  EXPECT_EQ(records[2].tag, "");
  EXPECT_EQ(records[2].message, Banner());
  EXPECT_EQ(records[2].thread_id, records[0].thread_id);
  EXPECT_EQ(records[3].message, "after set-up: caf\xC3\xA9");  // LANG=C.UTF-8 in the child
  const std::string tag_start = " [File: " __FILE__ "] [Line: ";
  EXPECT_EQ(records[0].tag.substr(0, tag_start.size()), tag_start);
}

TEST_F(Setup, LevelNamesSetTheThresholdAndDecideTheHeader) {
  struct Case {
    const wchar_t* name;
    std::uint32_t threshold;
    bool header;
  };
  const Case cases[] = {
      {L"full", 0, true},      {L"FuLL", 0, true},          {L"debug", 1000, true},
      {L"Info", 2000, true},   {L"error", 4000, false},     {L"none", 0xFFFFFFFFu, false},
      {L"verbose", 4000, false}, {L"", 4000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
    EXPECT_EQ(qlog::ThresholdFromLevelName(c.name), c.threshold);
  }
  for (const auto& c : {cases[1], cases[3], cases[4], cases[6]}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
    std::error_code ec;
    stdfs::remove_all(tmp_ / "Quorvex", ec);
    InChild([&] {
      qlog::ConfigureLog(L"%TEMP%/Quorvex", L"x.log", 0, 1, c.name, true);
      return Check(qlog::LogThreshold() == c.threshold, "threshold");
    });
    struct stat st {};
    ASSERT_EQ(::lstat((tmp_ / "Quorvex").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    const auto records = Parse(ReadFile(tmp_ / "Quorvex/x.log"));
    EXPECT_EQ(records.size(), c.header ? 1u : 0u);
    if (c.header && !records.empty()) {
      EXPECT_EQ(records[0].message, Banner());
    }
  }
}

TEST_F(Setup, ZeroSizeAndCountBecomeTwoMebibytesAndThreeFiles) {
  InChild([] {
    qlog::ConfigureLog(L"%TEMP%/Quorvex/", L"big.log", 0, 0, L"debug", true);
    const std::wstring filler(1000, L'x');
    for (int i = 0; i < 2200; ++i) LOG_DEBUG(filler);
    return 0;
  });
  const auto first = stdfs::file_size(tmp_ / "Quorvex/big.log");
  EXPECT_LE(first, 0x200000u) << "the record that would cross the limit went to the next file";
  EXPECT_GT(first, 0x200000u - 1200u);  // short of the limit by less than one record
  EXPECT_TRUE(stdfs::exists(tmp_ / "Quorvex/big.log.2"));
  EXPECT_FALSE(stdfs::exists(tmp_ / "Quorvex/big.log.3"));
}

// Two copies at once: the second finds the log in use by the first, leaves it alone, writes a
// file of its own named with its process id and says so on standard error.
TEST_F(Setup, ASecondRunningCopyWritesItsOwnFile) {
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t first = ::fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    qlog::ConfigureLog(L"%TEMP%/Quorvex/", L"x.log", 0x200000, 1, L"debug", true);
    LOG_DEBUG(L"first copy, before");
    char c = 0;
    (void)!::write(ready[1], "r", 1);
    (void)!::read(go[0], &c, 1);
    LOG_DEBUG(L"first copy, after");
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        qlog::ConfigureLog(L"%TEMP%/Quorvex/", L"x.log", 0x200000, 1, L"debug", true);
        LOG_DEBUG(L"second copy");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "x\\.log is in use by another running copy; this copy writes .*/Quorvex/x\\.[0-9]+\\.log");
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(first, &status, 0), first);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);

  const auto mine = Parse(ReadFile(tmp_ / "Quorvex/x.log"));
  ASSERT_EQ(mine.size(), 3u);  // the header, then both records of the first copy
  EXPECT_EQ(mine[1].message, "first copy, before");
  EXPECT_EQ(mine[2].message, "first copy, after");
  std::vector<std::string> own;
  for (const auto& e : stdfs::directory_iterator(tmp_ / "Quorvex"))
    if (e.path().filename() != "x.log") own.push_back(e.path().filename().string());
  ASSERT_EQ(own.size(), 1u);
  EXPECT_TRUE(std::regex_match(own[0], std::regex(R"(x\.[0-9]+\.log)"))) << own[0];
  const auto theirs = Parse(ReadFile(tmp_ / ("Quorvex/" + own[0])));
  ASSERT_EQ(theirs.size(), 2u);
  EXPECT_EQ(theirs[1].message, "second copy");
}

TEST_F(Setup, FolderDefaultsNextToTheExecutable) {
  struct Case {
    const char* label;
    std::wstring folder;
    stdfs::path expected_file;
    stdfs::path to_remove;
  };
  const std::string unique = "qlog-setup-" + std::to_string(::getpid());
  const Case cases[] = {
      {"relative folder", stdfs::path(unique).wstring(), ExeFolder() / unique / "rel.log", ExeFolder() / unique},
      {"empty folder", L"", ExeFolder() / (unique + ".log"), ExeFolder() / (unique + ".log")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::wstring file = c.expected_file.filename().wstring();
    InChild([&] {
      qlog::ConfigureLog(c.folder, file, 0, 1, L"full", true);
      return 0;
    });
    EXPECT_TRUE(stdfs::is_regular_file(c.expected_file)) << c.expected_file;
    EXPECT_EQ(Parse(ReadFile(c.expected_file)).size(), 1u);
    std::error_code ec;
    stdfs::remove_all(c.to_remove, ec);
  }
}

TEST_F(Setup, EmptyFileNameOnlySwitchesTheLocale) {
  InChild([] {
    LOG_DEBUG(L"held");
    qlog::ConfigureLog(L"%TEMP%/Quorvex/", L"", 0, 1, L"none", true);
    return Check(std::locale().name() != "C", "the user's locale is the global one") +
           Check(qlog::LogThreshold() == 0, "threshold untouched");
  });
  EXPECT_EQ(tmp_.Listing(), "");
}

// Another user's or a planted folder is never used: no file written there, nothing followed, and
// the threshold stays 0 (records held in memory) as for a folder that cannot be created.
TEST_F(Setup, UnusableFoldersLeaveTheLogOff) {
  struct Case {
    const char* label;
    std::function<void(const TempDir&)> plant;
    bool needs_root;
  };
  const Case cases[] = {
      {"a link as the folder",
       [](const TempDir& t) {
         stdfs::create_directory(t / "elsewhere");
         stdfs::create_directory_symlink(t / "elsewhere", t / "Quorvex");
       },
       false},
      {"a file as the folder", [](const TempDir& t) { qlog_test::WriteFile(t / "Quorvex", "x"); }, false},
      {"another user's folder",
       [](const TempDir& t) {
         stdfs::create_directory(t / "Quorvex");
         if (::chown((t / "Quorvex").c_str(), 12345, 12345) != 0) ADD_FAILURE() << "chown";
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.needs_root && ::geteuid() != 0) continue;  // cannot give a folder away
    TempDir t;
    ::setenv("TMPDIR", t.path().c_str(), 1);
    c.plant(t);
    const std::string before = t.Listing();
    InChild([] {
      qlog::ConfigureLog(L"%TEMP%/Quorvex/", L"x.log", 0x200000, 1, L"full", true);
      LOG_ERROR(L"must not be written");
      return Check(qlog::LogThreshold() == 0, "threshold stays 0");
    });
    EXPECT_EQ(t.Listing(), before);
  }
  InChild([] {  // a folder that cannot be created at all
    qlog::ConfigureLog(L"/proc/qlog-cannot-exist/", L"x.log", 0x200000, 1, L"full", true);
    LOG_ERROR(L"dropped");
    return Check(qlog::LogThreshold() == 0, "threshold stays 0");
  });
}

TEST_F(Setup, APlantedLinkAsTheLogFileIsNotFollowed) {
  struct Case {
    const char* label;
    bool erase;
    bool written;
  };
  const Case cases[] = {
      {"erased at set-up: a new file of our own", true, true},
      {"kept: the log stays empty", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir t;
    ::setenv("TMPDIR", t.path().c_str(), 1);
    stdfs::create_directory(t / "Quorvex");
    ::chmod((t / "Quorvex").c_str(), 0700);
    qlog_test::WriteFile(t / "victim", "keep me\n");
    stdfs::create_symlink(t / "victim", t / "Quorvex/x.log");
    InChild([&] {
      qlog::ConfigureLog(L"%TEMP%/Quorvex/", L"x.log", 0x200000, 1, L"full", c.erase);
      LOG_ERROR(L"a record");
      return 0;
    });
    EXPECT_EQ(ReadFile(t / "victim"), "keep me\n");
    EXPECT_EQ(stdfs::is_symlink(t / "Quorvex/x.log"), !c.written);
    if (c.written) {
      EXPECT_EQ(Parse(ReadFile(t / "Quorvex/x.log")).size(), 2u);
    }
  }
}

// A thread still logging while the process exits finds a working logger: the child ends with
// its own exit code, not a crash, and every record in the file is whole.
TEST_F(Setup, ThreadsLoggingThroughExit) {
  InChild([] {
    qlog::ConfigureLog(L"%TEMP%/Quorvex/", L"exit.log", 0x200000, 1, L"debug", true);
    // Lives past the child's exit: the detached threads still count while std::exit runs.
    static std::atomic<int> logged{0};
    for (int t = 0; t < 3; ++t)
      std::thread([t] {
        for (long i = 0;; ++i) {
          LOG_DEBUG(L"thread " << t << L" record " << i);
          if (i == 1) logged.fetch_add(1);
        }
      }).detach();
    // Exit only once every thread has written whole records, however slowly a busy machine runs
    // them; the deadline only keeps a broken logger from hanging the test.
    test_support::WaitUntil([] { return logged.load() >= 3; });
    return 0;  // std::exit runs while the threads keep logging
  });
  const std::string text = ReadFile(tmp_ / "Quorvex/exit.log");
  // The last record may be cut short by the process ending in the middle of its write.
  const std::size_t end = text.rfind("\r\n\r\n");
  ASSERT_NE(end, std::string::npos);
  EXPECT_GT(Parse(text.substr(0, end + 4)).size(), 0u);
}

// A user locale that is not installed keeps the current one; the log is written all the same.
TEST_F(Setup, AMissingUserLocaleIsNotAFailure) {
  ::setenv("LANG", "xx_YY.UTF-8", 1);
  ::setenv("LC_ALL", "xx_YY.UTF-8", 1);
  InChild([] {
    qlog::ConfigureLog(L"%TEMP%/Quorvex/", L"x.log", 0, 1, L"debug", true);
    LOG_DEBUG(L"plain text");
    return Check(std::locale().name() == "C", "the classic locale stays");
  });
  const auto records = Parse(ReadFile(tmp_ / "Quorvex/x.log"));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].message, "plain text");
}

// A caller that tells the user learns why the log is off, in one line; nothing when it is on.
// Only the program's own folder is made: a temporary folder that is missing stays missing.
TEST_F(Setup, TheCallerLearnsWhyTheLogIsOff) {
  struct Case {
    const char* label;
    std::function<void(const TempDir&)> plant;
    std::string tmpdir;  // below the test's folder; "" for the folder itself
    std::string why;     // with "@" for the test's folder
    bool needs_root;
  };
  const Case cases[] = {
      {"a usable folder", [](const TempDir&) {}, "", "", false},
      {"a missing temporary folder", [](const TempDir&) {}, "missing/x",
       "cannot create @/missing/x/Quorvex: No such file or directory", false},
      {"a link as the folder",
       [](const TempDir& t) {
         stdfs::create_directory(t / "elsewhere");
         stdfs::create_directory_symlink(t / "elsewhere", t / "Quorvex");
       },
       "", "@/Quorvex is a symbolic link, not followed", false},
      {"a file as the folder", [](const TempDir& t) { qlog_test::WriteFile(t / "Quorvex", "x"); }, "",
       "@/Quorvex is not a folder", false},
      {"another user's folder",
       [](const TempDir& t) {
         stdfs::create_directory(t / "Quorvex");
         if (::chown((t / "Quorvex").c_str(), 12345, 12345) != 0) ADD_FAILURE() << "chown";
       },
       "", "@/Quorvex belongs to another user (uid 12345)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.needs_root && ::geteuid() != 0) continue;  // cannot give a folder away
    TempDir t;
    c.plant(t);
    const std::string tmpdir = c.tmpdir.empty() ? t.path().string() : t / c.tmpdir;
    ::setenv("TMPDIR", tmpdir.c_str(), 1);
    std::string want = c.why;
    if (const auto at = want.find('@'); at != std::string::npos) want.replace(at, 1, t.path().string());
    InChild([&] {
      std::string why = "not set";
      qlog::ConfigureLog(L"%TEMP%/Quorvex/", L"x.log", 0x200000, 1, L"full", true, &why);
      if (why != want) std::fprintf(stderr, "why the log is off: '%s', not '%s'\n", why.c_str(), want.c_str());
      return Check(why == want, "the reason");
    });
    if (!c.tmpdir.empty()) {
      EXPECT_FALSE(stdfs::exists(t / "missing")) << "the temporary folder was made";
    }
    if (c.why.empty()) {
      EXPECT_EQ(Parse(ReadFile(t / "Quorvex/x.log")).size(), 1u);
    }
  }
}

}  // namespace
