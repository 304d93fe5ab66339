#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <locale>
#include <string>

#include "log/RollingFile.h"
#include "tests/log/TempDir.h"

namespace {

using qlog::rolling_file_t;
using qlog::rotation_settings;
using qlog_test::ReadFile;
using qlog_test::TempDir;
using qlog_test::WriteFile;

rotation_settings Settings(std::int32_t limit, std::int32_t count, bool erase) {
  rotation_settings s;
  s.size_limit = limit;
  s.rotation_count = count;
  s.erase_at_start = erase;
  return s;
}

// A record of exactly n bytes (ASCII), recognisable by its letter.
std::wstring Rec(wchar_t letter, std::size_t n) { return std::wstring(n - 1, letter) + L"\n"; }
std::string Bytes(char letter, std::size_t n) { return std::string(n - 1, letter) + "\n"; }

TEST(RollingFile, FileNamesOfTheSet) {
  TempDir dir;
  rolling_file_t f(dir / "P", Settings(100, 3, false));
  EXPECT_EQ(f.file_name(0), dir / "P");
  EXPECT_EQ(f.file_name(1), dir / "P.2");
  EXPECT_EQ(f.file_name(2), dir / "P.3");
}

TEST(RollingFile, EraseAtStartRemovesEveryFileOfTheSet) {
  TempDir dir;
  WriteFile(dir / "P", "old run\n");
  WriteFile(dir / "P.2", "older\n");
  WriteFile(dir / "P.4", "not of the set\n");
  rolling_file_t f(dir / "P", Settings(100, 2, true));
  f.write(L"new\n");
  EXPECT_EQ(dir.Listing(), "P 4\nP.4 15\n");
  EXPECT_EQ(ReadFile(dir / "P"), "new\n");
}

TEST(RollingFile, OneFileIsEmptiedAfterTheRecordThatCrossesTheLimit) {
  TempDir dir;
  rolling_file_t f(dir / "P", Settings(100, 1, true));
  for (wchar_t c : {L'a', L'b', L'c'}) f.write(Rec(c, 30));
  EXPECT_EQ(dir.Listing(), "P 90\n");
  f.write(Rec(L'd', 30));  // 120 > 100: the file is emptied, the record with it
  EXPECT_EQ(dir.Listing(), "P 0\n");
  f.write(Rec(L'e', 30));
  EXPECT_EQ(ReadFile(dir / "P"), Bytes('e', 30));
}

TEST(RollingFile, ExactlyAtTheLimitIsNotOver) {
  TempDir dir;
  rolling_file_t f(dir / "P", Settings(60, 2, true));
  f.write(Rec(L'a', 30));
  f.write(Rec(L'b', 30));  // 60: not above the limit, no rotation
  f.write(Rec(L'c', 1));   // 61: rotation to P.2
  f.write(Rec(L'd', 30));
  EXPECT_EQ(dir.Listing(), "P 61\nP.2 30\n");
  EXPECT_EQ(f.current_index(), 1);
}

TEST(RollingFile, ResumesAtTheFirstFileBelowTheLimit) {
  TempDir dir;
  WriteFile(dir / "P", Bytes('f', 100));
  WriteFile(dir / "P.2", "small\n");
  rolling_file_t f(dir / "P", Settings(100, 3, false));
  EXPECT_EQ(f.current_index(), 1);
  f.write(L"more\n");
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
      {"P exactly at the limit is appended to", 100, "P 105\nP.2 100\nP.3 120\n"},
      {"P above the limit is emptied first", 120, "P 5\nP.2 100\nP.3 120\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    WriteFile(dir / "P", Bytes('p', c.first_size));
    WriteFile(dir / "P.2", Bytes('q', 100));
    WriteFile(dir / "P.3", Bytes('r', 120));
    rolling_file_t f(dir / "P", Settings(100, 3, false));
    EXPECT_EQ(f.current_index(), 0);
    f.write(L"new!\n");
    EXPECT_EQ(dir.Listing(), c.listing_after_write);
  }
}

TEST(RollingFile, AfterTheLastFileComesTheFirstAgain) {
  TempDir dir;
  rolling_file_t f(dir / "P", Settings(10, 3, true));
  f.write(Rec(L'a', 11));  // P over: on to P.2
  f.write(Rec(L'b', 11));  // P.2 over: on to P.3
  EXPECT_EQ(f.current_index(), 2);
  f.write(Rec(L'c', 11));  // P.3 over: back to P, which is emptied
  EXPECT_EQ(f.current_index(), 0);
  EXPECT_EQ(dir.Listing(), "P 0\nP.2 11\nP.3 11\n");
  f.write(Rec(L'd', 5));
  EXPECT_EQ(ReadFile(dir / "P"), Bytes('d', 5));
}

TEST(RollingFile, ARecordLongerThanTheLimitIsWrittenWholeThenRotated) {
  TempDir dir;
  rolling_file_t f(dir / "P", Settings(10, 3, true));
  f.write(Rec(L'x', 50));
  EXPECT_EQ(ReadFile(dir / "P"), Bytes('x', 50));
  EXPECT_EQ(f.current_index(), 1);
  EXPECT_EQ(dir.Listing(), "P 50\nP.2 0\n");
}

TEST(RollingFile, EncodesThroughTheLocaleAndReplacesWhatItCannotEncode) {
  struct Case {
    const char* label;
    const char* locale;
    std::string bytes;
  };
  const Case cases[] = {
      {"UTF-8", "C.UTF-8", "caf\xC3\xA9 \xE2\x80\x94 ok\n"},
      {"ASCII", "C", "caf? ? ok\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    std::locale loc;
    try {
      loc = std::locale(c.locale);
    } catch (const std::runtime_error&) {
      GTEST_SKIP() << "locale " << c.locale << " is not installed";
    }
    const std::locale saved = std::locale::global(loc);
    rolling_file_t f(dir / "P", Settings(1000, 1, true));
    std::locale::global(saved);
    f.write(L"caf\u00E9 \u2014 ok\n");
    f.write(std::wstring(1, wchar_t(0xDC97)) + L" surrogate, then more\n");  // never encodable
    f.write(L"still writing\n");
    EXPECT_EQ(ReadFile(dir / "P"), c.bytes + "? surrogate, then more\nstill writing\n");
  }
}

TEST(RollingFile, AFileThatCannotBeOpenedDropsRecordsQuietly) {
  TempDir dir;
  rolling_file_t f(dir / "missing/P", Settings(10, 2, true));
  EXPECT_NO_THROW(f.write(Rec(L'a', 50)));
  EXPECT_NO_THROW(f.write(Rec(L'b', 50)));
  EXPECT_EQ(f.current_index(), 0);  // a failed file reads as position -1: no rotation
  EXPECT_EQ(dir.Listing(), "");
}

TEST(RollingFile, PlantedLinksAreNeverFollowed) {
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
    rolling_file_t f(dir / "P", Settings(1000, 1, c.erase));
    f.write(L"new\n");
    std::string want = c.listing;
    if (auto at = want.find("TARGET"); at != std::string::npos) want.replace(at, 6, dir / "target.txt");
    EXPECT_EQ(dir.Listing(), want);
    EXPECT_EQ(ReadFile(dir / "target.txt"), "secret\n");
  }
}

TEST(RollingFile, DanglingLinkIsNotCreatedThrough) {
  TempDir dir;
  ASSERT_EQ(::symlink((dir / "created-through-link").c_str(), (dir / "P").c_str()), 0);
  rolling_file_t f(dir / "P", Settings(1000, 1, false));
  f.write(L"x\n");
  EXPECT_FALSE(qlog_test::stdfs::exists(dir / "created-through-link"));
}

TEST(RollingFile, AFileOfAnotherUserIsNotTouched) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  TempDir dir;
  WriteFile(dir / "P", "theirs\n");
  ASSERT_EQ(::chown((dir / "P").c_str(), 12345, 12345), 0);
  rolling_file_t f(dir / "P", Settings(3, 1, false));  // above the limit: would be emptied if ours
  f.write(L"ours\n");
  EXPECT_EQ(ReadFile(dir / "P"), "theirs\n");
}

TEST(RollingFile, AHardLinkToAnotherFileIsNotWritten) {
  TempDir dir;
  WriteFile(dir / "elsewhere", "keep\n");
  ASSERT_EQ(::link((dir / "elsewhere").c_str(), (dir / "P").c_str()), 0);
  rolling_file_t f(dir / "P", Settings(2, 1, false));
  f.write(L"x\n");
  EXPECT_EQ(ReadFile(dir / "elsewhere"), "keep\n");
}

}  // namespace
