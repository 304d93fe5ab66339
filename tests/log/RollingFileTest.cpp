#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <csignal>
#include <cstdlib>

#include <locale>
#include <string>
#include <system_error>

#include "log/RollingFile.h"
#include "log/testing/RollingFileProbe.h"
#include "platform/Text.h"
#include "tests/log/TempDir.h"

namespace {

using qlog::RollingFile;
using qlog::RotationSettings;
using qlog_test::ReadFile;
using qlog_test::TempDir;
using qlog_test::WriteFile;

RotationSettings Settings(std::int32_t limit, std::int32_t count, bool erase) {
  RotationSettings s;
  s.sizeLimit = limit;
  s.fileCount = count;
  s.eraseAtStart = erase;
  return s;
}

std::int32_t CurrentIndex(const RollingFile& f) { return qlog::RollingFileProbe(f).CurrentIndex(); }

// A record of exactly n bytes (ASCII), recognisable by its letter.
std::wstring Rec(wchar_t letter, std::size_t n) { return std::wstring(n - 1, letter) + L"\n"; }
std::string Bytes(char letter, std::size_t n) { return std::string(n - 1, letter) + "\n"; }

// P, P.2, P.3: no file is numbered 1.
TEST(RollingFile, FileNamesOfTheSet) {
  TempDir dir;
  RollingFile f(dir / "P", Settings(10, 3, false));
  for (wchar_t c : {L'a', L'b', L'c'}) f.Write(Rec(c, 8));
  EXPECT_EQ(dir.Listing(), "P 8\nP.2 8\nP.3 8\n");
}

TEST(RollingFile, EraseAtStartRemovesEveryFileOfTheSet) {
  TempDir dir;
  WriteFile(dir / "P", "old run\n");
  WriteFile(dir / "P.2", "older\n");
  WriteFile(dir / "P.4", "not of the set\n");
  RollingFile f(dir / "P", Settings(100, 2, true));
  f.Write(L"new\n");
  EXPECT_EQ(dir.Listing(), "P 4\nP.4 15\n");
  EXPECT_EQ(ReadFile(dir / "P"), "new\n");
}

// With one file, the record that would cross the limit empties the file and starts it: the
// rotation loses the older records, never that one.
TEST(RollingFile, OneFileIsEmptiedBeforeTheRecordThatWouldCrossTheLimit) {
  TempDir dir;
  RollingFile f(dir / "P", Settings(100, 1, true));
  for (wchar_t c : {L'a', L'b', L'c'}) f.Write(Rec(c, 30));
  EXPECT_EQ(dir.Listing(), "P 90\n");
  f.Write(Rec(L'd', 30));  // 120 > 100: the file is emptied first
  EXPECT_EQ(ReadFile(dir / "P"), Bytes('d', 30));
  f.Write(Rec(L'e', 30));
  EXPECT_EQ(ReadFile(dir / "P"), Bytes('d', 30) + Bytes('e', 30));
}

TEST(RollingFile, ExactlyAtTheLimitStillFits) {
  TempDir dir;
  RollingFile f(dir / "P", Settings(60, 2, true));
  f.Write(Rec(L'a', 30));
  f.Write(Rec(L'b', 30));  // 60: not above the limit, no rotation
  EXPECT_EQ(CurrentIndex(f), 0);
  f.Write(Rec(L'c', 1));   // 61 would be above: on to P.2
  f.Write(Rec(L'd', 30));
  EXPECT_EQ(dir.Listing(), "P 60\nP.2 31\n");
  EXPECT_EQ(CurrentIndex(f), 1);
}

TEST(RollingFile, ResumesAtTheFirstFileBelowTheLimit) {
  TempDir dir;
  WriteFile(dir / "P", Bytes('f', 100));
  WriteFile(dir / "P.2", "small\n");
  RollingFile f(dir / "P", Settings(100, 3, false));
  EXPECT_EQ(CurrentIndex(f), 1);
  f.Write(L"more\n");
  EXPECT_EQ(ReadFile(dir / "P.2"), "small\nmore\n");
  EXPECT_EQ(dir.Listing(), "P 100\nP.2 11\n");
}

TEST(RollingFile, AllFullStartsWithTheFirstFile) {
  struct Case {
    const char* label;
    std::size_t first_size;
    std::string listing_after_write;
  };
  const Case cases[] = {
      // Full is full: the record goes on to P.2, which cannot take it either and is emptied.
      {"P exactly at the limit takes nothing more", 100, "P 100\nP.2 5\nP.3 120\n"},
      {"P above the limit is emptied first", 120, "P 5\nP.2 100\nP.3 120\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    WriteFile(dir / "P", Bytes('p', c.first_size));
    WriteFile(dir / "P.2", Bytes('q', 100));
    WriteFile(dir / "P.3", Bytes('r', 120));
    RollingFile f(dir / "P", Settings(100, 3, false));
    EXPECT_EQ(CurrentIndex(f), 0);
    f.Write(L"new!\n");
    EXPECT_EQ(dir.Listing(), c.listing_after_write);
  }
}

TEST(RollingFile, AfterTheLastFileComesTheFirstAgain) {
  TempDir dir;
  RollingFile f(dir / "P", Settings(10, 3, true));
  f.Write(Rec(L'a', 8));
  f.Write(Rec(L'b', 8));  // P cannot take it: on to P.2
  f.Write(Rec(L'c', 8));  // on to P.3
  EXPECT_EQ(CurrentIndex(f), 2);
  f.Write(Rec(L'd', 5));  // back to P, which is emptied for it
  EXPECT_EQ(CurrentIndex(f), 0);
  EXPECT_EQ(dir.Listing(), "P 5\nP.2 8\nP.3 8\n");
  EXPECT_EQ(ReadFile(dir / "P"), Bytes('d', 5));
}

// A record longer than the limit goes whole into a file of its own; the next record moves on.
TEST(RollingFile, ARecordLongerThanTheLimitIsWrittenWhole) {
  TempDir dir;
  RollingFile f(dir / "P", Settings(10, 3, true));
  f.Write(Rec(L'a', 4));
  f.Write(Rec(L'x', 50));
  EXPECT_EQ(ReadFile(dir / "P.2"), Bytes('x', 50));
  EXPECT_EQ(CurrentIndex(f), 1);
  f.Write(Rec(L'b', 4));
  EXPECT_EQ(dir.Listing(), "P 4\nP.2 50\nP.3 4\n");
}

// The log is UTF-8 whatever the locale: the separator of the workers' records and accented
// letters stay what they are under "C", and a file name that is not UTF-8 keeps its bytes.
TEST(RollingFile, WritesUtf8WhateverTheLocaleAndFileNamesWithTheirBytes) {
  // Latin-1 on Linux; on Windows a lone surrogate, the name that is not valid text there.
  const std::string broken(host_files::kBrokenByte);
  for (const char* name : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(name);
    std::locale loc;
    try {
      loc = std::locale(name);
    } catch (const std::runtime_error&) {
      continue;  // C.UTF-8 is built into glibc; "C" always exists
    }
    TempDir dir;
    const std::locale saved = std::locale::global(loc);
    {
      RollingFile f(dir / "P", Settings(1000, 1, true));
      f.Write(L"caf\u00E9 \u2014 ok\n");
      f.Write(platform::FromFsBytes("Latin-1 name: r" + broken + "sum" + broken + ".doc\n"));
    }
    std::locale::global(saved);
    EXPECT_EQ(ReadFile(dir / "P"), "caf\xC3\xA9 \xE2\x80\x94 ok\nLatin-1 name: r" + broken + "sum" + broken + ".doc\n");
  }
}

// A write that the system takes only in part (here: the file-size limit, as with a full disk)
// leaves no half record behind, and the log goes on with the next record once there is room.
TEST(RollingFile, ARecordIsWrittenWholeOrNotAtAllAndTheNextOneTriesAgain) {
#ifdef _WIN32
  GTEST_SKIP() << "a file-size limit on the process (setrlimit) is Linux's; Windows has none to make a write fail part-way";
#else
  TempDir dir;
  const std::string path = dir / "P";
  GTEST_FLAG_SET(death_test_style, "fast");  // the child must see this TempDir
  EXPECT_EXIT(
      {
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 1000;
        ::setrlimit(RLIMIT_FSIZE, &small);
        RollingFile f(path, Settings(100000, 1, true));
        for (wchar_t c : {L'a', L'b', L'c', L'd'}) f.Write(Rec(c, 300));  // d does not fit
        const bool cut = ReadFile(path).size() == 900;
        ::setrlimit(RLIMIT_FSIZE, &saved);  // room again
        f.Write(Rec(L'e', 300));
        std::exit(cut ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFile(path), Bytes('a', 300) + Bytes('b', 300) + Bytes('c', 300) + Bytes('e', 300));
#endif
}

// The files are opened in the folder that was opened at the start, wherever its path leads later:
// a folder swapped in under the same name receives nothing.
TEST(RollingFile, TheFolderIsHeldNotItsPath) {
  TempDir dir;
  qlog_test::stdfs::create_directory(dir / "logs");
  RollingFile f(dir / "logs/P", Settings(10, 1, true));
  f.Write(Rec(L'a', 8));
#ifdef _WIN32
  // Windows holds the folder by refusing to rename it while it is open without delete sharing.
  std::error_code refused;
  qlog_test::stdfs::rename(dir / "logs", dir / "moved", refused);
  if (!refused) GTEST_SKIP() << "Wine renamed a folder that Windows keeps from being renamed while it is held";
  f.Write(Rec(L'b', 8));
  EXPECT_EQ(ReadFile(dir / "logs/P"), Bytes('b', 8));
  return;
#endif
  qlog_test::stdfs::rename(dir / "logs", dir / "moved");
  qlog_test::stdfs::create_directory(dir / "logs");
  f.Write(Rec(L'b', 8));  // does not fit: the file is opened again, emptied
  EXPECT_EQ(dir.Listing(), "logs/\nmoved/\nmoved/P 8\n");
  EXPECT_EQ(ReadFile(dir / "moved/P"), Bytes('b', 8));
}

// A set still written by a running copy is neither erased nor written by a second one.
TEST(RollingFile, ASetInUseIsLeftToItsWriter) {
  TempDir dir;
  {
    RollingFile first(dir / "P", Settings(1000, 2, true));
    first.Write(L"first\n");
    EXPECT_FALSE(first.InUse());
    RollingFile second(dir / "P", Settings(1000, 2, true));
    EXPECT_TRUE(second.InUse());
    second.Write(L"second\n");
    first.Write(L"third\n");
    EXPECT_EQ(dir.Listing(), "P 12\n");
    EXPECT_EQ(ReadFile(dir / "P"), "first\nthird\n");
  }
  // Once its writer is gone, the set is free again.
  RollingFile later(dir / "P", Settings(1000, 2, true));
  EXPECT_FALSE(later.InUse());
  later.Write(L"later\n");
  EXPECT_EQ(ReadFile(dir / "P"), "later\n");
}

TEST(RollingFile, AFileThatCannotBeOpenedDropsRecordsQuietly) {
  TempDir dir;
  RollingFile f(dir / "missing/P", Settings(10, 2, true));
  EXPECT_NO_THROW(f.Write(Rec(L'a', 50)));
  EXPECT_NO_THROW(f.Write(Rec(L'b', 50)));
  EXPECT_EQ(CurrentIndex(f), 0);  // no file, nothing to rotate
  EXPECT_EQ(dir.Listing(), "");
}

TEST(RollingFile, PlantedLinksAreNeverFollowed) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links: Windows needs a privilege to make one and Wine 8 makes none";
#else
  struct Case {
    const char* label;
    bool erase;
    std::string listing;  // target.txt is the file the link points to
  };
  const Case cases[] = {
      {"kept link: nothing written", false, "P -> " "TARGET" "\ntarget.txt 7\n"},
      {"erased link: a new file of our own", true, "P 4\ntarget.txt 7\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    WriteFile(dir / "target.txt", "secret\n");
    ASSERT_EQ(::symlink((dir / "target.txt").c_str(), (dir / "P").c_str()), 0);
    RollingFile f(dir / "P", Settings(1000, 1, c.erase));
    f.Write(L"new\n");
    std::string want = c.listing;
    if (auto at = want.find("TARGET"); at != std::string::npos) want.replace(at, 6, dir / "target.txt");
    EXPECT_EQ(dir.Listing(), want);
    EXPECT_EQ(ReadFile(dir / "target.txt"), "secret\n");
  }
#endif
}

TEST(RollingFile, DanglingLinkIsNotCreatedThrough) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links: Windows needs a privilege to make one and Wine 8 makes none";
#else
  TempDir dir;
  ASSERT_EQ(::symlink((dir / "created-through-link").c_str(), (dir / "P").c_str()), 0);
  RollingFile f(dir / "P", Settings(1000, 1, false));
  f.Write(L"x\n");
  EXPECT_FALSE(qlog_test::stdfs::exists(dir / "created-through-link"));
#endif
}

TEST(RollingFile, AFileOfAnotherUserIsNotTouched) {
#ifdef _WIN32
  GTEST_SKIP() << "giving a file to another user is chown, on Linux as root";
#else
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  TempDir dir;
  WriteFile(dir / "P", "theirs\n");
  ASSERT_EQ(::chown((dir / "P").c_str(), 12345, 12345), 0);
  RollingFile f(dir / "P", Settings(3, 1, false));  // above the limit: would be emptied if ours
  f.Write(L"ours\n");
  EXPECT_EQ(ReadFile(dir / "P"), "theirs\n");
#endif
}

TEST(RollingFile, AHardLinkToAnotherFileIsNotWritten) {
  TempDir dir;
  WriteFile(dir / "elsewhere", "keep\n");
  std::error_code ec;
  qlog_test::stdfs::create_hard_link(dir / "elsewhere", dir / "P", ec);
  ASSERT_FALSE(ec) << ec.message();
  RollingFile f(dir / "P", Settings(2, 1, false));
  f.Write(L"x\n");
  EXPECT_EQ(ReadFile(dir / "elsewhere"), "keep\n");
}

}  // namespace
