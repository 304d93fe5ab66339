// The walk on Windows reports each file's size and time as the folder's listing gives them, and
// they are what the system says of the file when asked (GetFileAttributesExW): a file beyond 4 GiB
// (sparse), a read-only and a hidden file, and one last written before 1970. The listing brings
// them, so the walk asks the system nothing per file.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "platform/Directory.h"
#include "platform/Text.h"
#include "platform/testing/DirectoryProbe.h"
#include "scan/FileProperty.h"
#include "tests/fsenum/SimpleEnumFixture.h"

// Last: its macros would clash with the names of the headers above.
#include <windows.h>

namespace {

using simple_enum_test::SimpleEnumTest;

std::wstring WinPath(const std::string& bytes) { return L"\\\\?\\" + platform::FromFsBytes(bytes); }

// 100-nanosecond ticks since 1601-01-01 UTC for a time in seconds since 1970 (negative: before).
FILETIME FileTimeOf(std::int64_t unixSeconds) {
  const auto ticks = static_cast<std::uint64_t>((unixSeconds + 11644473600LL) * 10000000LL);
  FILETIME t;
  t.dwLowDateTime = static_cast<std::uint32_t>(ticks);
  t.dwHighDateTime = static_cast<std::uint32_t>(ticks >> 32);
  return t;
}

struct Asked {
  std::int64_t size = 0;
  FILETIME written{};
  DWORD attributes = 0;
};

// Seconds and nanoseconds since 1970, rounded down, of a file time.
void SinceEpoch(const FILETIME& t, std::int64_t& seconds, std::int32_t& nanoseconds) {
  const std::int64_t ticks = static_cast<std::int64_t>((std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime) -
                             116444736000000000LL;
  seconds = ticks / 10000000 - (ticks % 10000000 < 0 ? 1 : 0);
  nanoseconds = static_cast<std::int32_t>((ticks - seconds * 10000000) * 100);
}

Asked AskSystem(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  EXPECT_TRUE(::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) << ::GetLastError();
  Asked a;
  a.size = static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
  a.written = data.ftLastWriteTime;
  a.attributes = data.dwFileAttributes;
  return a;
}

TEST_F(SimpleEnumTest, SizesAndTimesFromTheListingAreWhatTheSystemSaysOfEachFile) {
  MakeFile("big.mkv", 5ull << 30);  // made by setting its end: nothing is written, it is sparse
  MakeFile("readonly.pdf", 1234);
  MakeFile("hidden.doc", 77);
  MakeFile("old/1965.jpg", 3);
  MakeFile("old/plain.mp3", 4096);
  ASSERT_TRUE(::SetFileAttributesW(WinPath(Abs("readonly.pdf")).c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(::SetFileAttributesW(WinPath(Abs("hidden.doc")).c_str(), FILE_ATTRIBUTE_HIDDEN));
  {
    const HANDLE h = ::CreateFileW(WinPath(Abs("old/1965.jpg")).c_str(), FILE_WRITE_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const FILETIME t = FileTimeOf(-157766400 + 12345);  // 1965-01-01 03:25:45 UTC
    EXPECT_TRUE(::SetFileTime(h, nullptr, nullptr, &t));
    ::CloseHandle(h);
  }
  const char* const files[] = {"big.mkv", "readonly.pdf", "hidden.doc", "old/1965.jpg", "old/plain.mp3"};
  std::map<std::wstring, Asked> asked;
  for (const char* f : files) asked[platform::FromFsBytes(Abs(f))] = AskSystem(WinPath(Abs(f)));
  // The fixture is what the test says it is.
  EXPECT_EQ(asked[platform::FromFsBytes(Abs("big.mkv"))].size, std::int64_t{5} << 30);
  EXPECT_TRUE(asked[platform::FromFsBytes(Abs("readonly.pdf"))].attributes & FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(asked[platform::FromFsBytes(Abs("hidden.doc"))].attributes & FILE_ATTRIBUTE_HIDDEN);

  // The directory service hands each file's facts along with its name, as the system says them.
  platform::Directory dir;
  ASSERT_TRUE(dir.OpenPath(root));
  platform::DirEntry entry;
  int seen = 0;
  while (dir.Next(entry)) {
    if (entry.type != platform::EntryType::File) continue;
    const std::wstring path = platform::FromFsBytes(Abs(std::string(entry.name)));
    SCOPED_TRACE(testing::PrintToString(path));
    ASSERT_NE(entry.stat, nullptr);
    const Asked& a = asked.at(path);
    EXPECT_EQ(entry.stat->size, a.size);
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0;
    SinceEpoch(a.written, seconds, nanoseconds);
    EXPECT_EQ(entry.stat->mtimeSeconds, seconds);
    EXPECT_EQ(entry.stat->mtimeNanoseconds, nanoseconds);
    ++seen;
  }
  EXPECT_EQ(seen, 3);

  // The walk reports them so, without a call per file.
  platform::testing::CountEntryStats(true);
  const auto reports = Walk(walker);
  const std::uint64_t calls = platform::testing::EntryStats();
  platform::testing::CountEntryStats(false);
  ASSERT_EQ(reports.size(), std::size(files));
  for (const scan::FileProperty& r : records) {
    SCOPED_TRACE(testing::PrintToString(r.Path));
    const Asked& a = asked.at(r.Path);
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0;
    SinceEpoch(a.written, seconds, nanoseconds);
    const scan::FileProperty expected = scan::FileProperty::FromFile(r.Path, a.size, {seconds, nanoseconds});
    EXPECT_EQ(r.Size, a.size);
    EXPECT_EQ(r.Modified, expected.Modified);
  }
  EXPECT_EQ(calls, 0u) << "the walk asked the system again for what the listing gave";
  ::SetFileAttributesW(WinPath(Abs("readonly.pdf")).c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
