#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "scan/FileProperty.h"
#include "tests/scan/FixedLocaleAndZone.h"
#include "tests/scan/UnconvertibleTimes.h"
#include "tests/support/HostFiles.h"

namespace {

using scan::FileProperty;
using scan::OleDateTime;


TEST(FileProperty, FolderNameAndExtension) {
  // The folder keeps its trailing separator, so folder and name together give the path again. The
  // extension starts at the last dot of the name, dot included; a dot in a folder, as in
  // "/some.dir/plain", does not count.
  const struct {
    const wchar_t* path;
    const wchar_t* folder;
    const wchar_t* name;
    const wchar_t* extension;
  } cases[] = {
      {L"/report.pdf", L"/", L"report.pdf", L".pdf"},
      {L"/data/a.doc", L"/data/", L"a.doc", L".doc"},
      {L"/home/ann/Music/song.MP3", L"/home/ann/Music/", L"song.MP3", L".MP3"},
      {L"/data/README", L"/data/", L"README", L""},
      {L"/data/archive.tar.gz", L"/data/", L"archive.tar.gz", L".gz"},
      {L"/some.dir/plain", L"/some.dir/", L"plain", L""},
      {L"/home/ann/.hidden.jpg", L"/home/ann/", L".hidden.jpg", L".jpg"},
      {L"/mnt/data/two\nlines.doc", L"/mnt/data/", L"two\nlines.doc", L".doc"},
  };
  // Spelled with "/", tried with the host's separator.
  using host_files::Native;
  for (const auto& c : cases) {
    FileProperty p;
    p.Path = Native(c.path);
    EXPECT_EQ(p.GetFolder(), Native(c.folder)) << "path " << testing::PrintToString(std::wstring(c.path));
    EXPECT_EQ(p.GetName(), c.name);
    EXPECT_EQ(p.GetExtension(), c.extension);
  }
}

TEST(OleDateTime, KnownDaysAndTimes) {
  // The whole part counts days and the fraction is the time of day, which runs forward even when
  // the days are negative. So 06:00 on 1899-12-29 is day -1 with 0.25 behind it, written -1.25.
  // The years 100 and 9999 are the ends of the range.
  const struct {
    platform::CalendarTime t;
    double value;
  } cases[] = {
      {{1899, 12, 30, 0, 0, 0}, 0.0},     {{1899, 12, 31, 0, 0, 0}, 1.0},
      {{1900, 1, 1, 0, 0, 0}, 2.0},       {{2000, 1, 1, 0, 0, 0}, 36526.0},
      {{1899, 12, 30, 6, 0, 0}, 0.25},    {{1899, 12, 29, 6, 0, 0}, -1.25},
      {{1800, 1, 1, 12, 0, 0}, -36522.5}, {{100, 1, 1, 0, 0, 0}, -657434.0},
      {{9999, 12, 31, 0, 0, 0}, 2958465.0},
  };
  for (const auto& c : cases) {
    const OleDateTime d = OleDateTime::FromCalendar(c.t);
    EXPECT_EQ(d.GetStatus(), OleDateTime::valid);
    EXPECT_DOUBLE_EQ(d.GetValue(), c.value) << c.t.year << "-" << c.t.month << "-" << c.t.day;
    platform::CalendarTime back;
    ASSERT_TRUE(d.ToCalendar(back));
    EXPECT_EQ(back.year, c.t.year);
    EXPECT_EQ(back.month, c.t.month);
    EXPECT_EQ(back.day, c.t.day);
    EXPECT_EQ(back.hour, c.t.hour);
  }
}

// Every day from 0100-01-01 to 9999-12-31, at its first and last second and at a second of its
// own, comes back from ToCalendar as it went into FromCalendar (records rely on it: their dates
// are not converted back to be checked).
TEST(OleDateTime, EveryDayComesBackAsItWentIn) {
  std::uint64_t seed = 0x9e3779b97f4a7c15u;
  std::uint64_t checked = 0;
  for (int y = 100; y <= 9999; ++y)
    for (int m = 1; m <= 12; ++m) {
      const int days = m == 2 ? ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0 ? 29 : 28)
                              : (m == 4 || m == 6 || m == 9 || m == 11 ? 30 : 31);
      for (int d = 1; d <= days; ++d) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        const int any = static_cast<int>((seed >> 33) % 86400);
        for (const int second : {0, 86399, any}) {
          const platform::CalendarTime t{y, m, d, second / 3600, second / 60 % 60, second % 60};
          const OleDateTime value = OleDateTime::FromCalendar(t);
          platform::CalendarTime back;
          ASSERT_EQ(value.GetStatus(), OleDateTime::valid) << y << "-" << m << "-" << d;
          ASSERT_TRUE(value.ToCalendar(back)) << y << "-" << m << "-" << d;
          ASSERT_TRUE(back.year == t.year && back.month == t.month && back.day == t.day &&
                      back.hour == t.hour && back.minute == t.minute && back.second == t.second)
              << y << "-" << m << "-" << d << " " << second << " s came back as " << back.year << "-"
              << back.month << "-" << back.day << " " << back.hour << ":" << back.minute << ":" << back.second;
          ++checked;
        }
      }
    }
  EXPECT_EQ(checked, 3u * 3615900u);
}

TEST(OleDateTime, OutOfRangeFieldsAreInvalid) {
  // Each entry has one field just out of range, among them year 99, the 29th of February in a
  // common year, hour 24 and day 0.
  const platform::CalendarTime bad[] = {
      {99, 12, 31, 0, 0, 0},  {10000, 1, 1, 0, 0, 0}, {2023, 2, 29, 0, 0, 0},
      {2024, 13, 1, 0, 0, 0}, {2024, 1, 1, 24, 0, 0}, {2024, 1, 1, 0, 60, 0},
      {2024, 1, 0, 0, 0, 0},
  };
  for (const auto& t : bad) {
    EXPECT_EQ(OleDateTime::FromCalendar(t).GetStatus(), OleDateTime::invalid) << t.year << "-" << t.month << "-" << t.day;
  }
  EXPECT_EQ(OleDateTime::FromCalendar({2024, 2, 29, 23, 59, 59}).GetStatus(), OleDateTime::valid);
  platform::CalendarTime out;
  // The range is checked even if the status says valid: 3000000 lies past 2958465, the last day of
  // 9999. The next line is the reverse, a good value with a bad status.
  EXPECT_FALSE(OleDateTime(3000000.0, OleDateTime::valid).ToCalendar(out));
  EXPECT_FALSE(OleDateTime(36526.0, OleDateTime::invalid).ToCalendar(out));
}

TEST(OleDateTime, DatesBefore1899CompareAsPointsInTime) {
  const OleDateTime midnight(-1.0, OleDateTime::valid);  // 1899-12-29 00:00
  const OleDateTime morning(-1.25, OleDateTime::valid);  // 1899-12-29 06:00
  const OleDateTime dayBefore(-2.75, OleDateTime::valid);  // 1899-12-28 18:00
  // As plain doubles these would sort the wrong way round. As points in time, -1.25 is -1 + 0.25 =
  // -0.75 and -2.75 is -2 + 0.75 = -1.25, which gives the order -1.25, -1, -0.75, 0.
  EXPECT_LT(midnight, morning);
  EXPECT_LT(dayBefore, midnight);
  EXPECT_LT(morning, OleDateTime(0.0, OleDateTime::valid));
  EXPECT_GT(OleDateTime(1.5, OleDateTime::valid), OleDateTime(1.25, OleDateTime::valid));
}

TEST(FileProperty, FromFileFillsTheRecord) {
  // 2024-03-01 13:14:15.9 UTC; milliseconds play no part.
  const scan::UtcTime t{1709298855, 900000000};
  const FileProperty p = FileProperty::FromFile(L"/data/x.doc", 5000000000, t);
  EXPECT_EQ(p.Path, L"/data/x.doc");
  EXPECT_EQ(p.Size, 5000000000);
  EXPECT_EQ(p.Modified.GetStatus(), OleDateTime::valid);
  platform::CalendarTime c;
  ASSERT_TRUE(p.Modified.ToCalendar(c));
  EXPECT_EQ(c.year, 2024);
  EXPECT_EQ(c.month, 3);
  EXPECT_EQ(c.day, 1);
  EXPECT_EQ(c.hour, 13);
  EXPECT_EQ(c.minute, 14);
  // The fraction is cut off, not rounded: 15.9 seconds stay 15.
  EXPECT_EQ(c.second, 15);
}

TEST(FileProperty, UnconvertibleTimesGiveAnInvalidDate) {
  for (const auto& t : testing_env::kUnconvertibleTimes) {
    const FileProperty p = FileProperty::FromFile(L"/x.jpg", 1, t);
    EXPECT_EQ(p.Modified.GetStatus(), OleDateTime::invalid) << t.seconds;
  }
}

TEST(FileProperty, NewRecord) {
  FileProperty p;
  EXPECT_TRUE(p.Path.empty());
  EXPECT_EQ(p.Size, 0);
  // Zero with a valid status is midnight on 1899-12-30, so a valid status alone does not prove
  // that a date was ever filled in.
  EXPECT_EQ(p.Modified.GetValue(), 0.0);
  EXPECT_EQ(p.Modified.GetStatus(), OleDateTime::valid);
}

// A Windows file time (100-nanosecond ticks since 1601-01-01 UTC) as the UtcTime a record is
// made from: what a Windows enumerator will hand to FromFile.
scan::UtcTime UtcFromFileTime(std::uint64_t ticks) {
  constexpr std::int64_t kTicksPerSecond = 10000000;
  constexpr std::int64_t kSeconds1601To1970 = 11644473600;
  // Divide first, shift to 1970 afterwards in signed arithmetic. The ticks are unsigned, so taking
  // the offset off them directly would wrap for times before 1970; 0 ticks must give -11644473600
  // seconds.
  const auto secs = static_cast<std::int64_t>(ticks / kTicksPerSecond);
  const auto rest = static_cast<std::int32_t>(ticks % kTicksPerSecond);
  // The rest is below 10,000,000 ticks, so times 100 it stays under a full second and fits 32
  // bits: 15 ticks make 1500 nanoseconds.
  return scan::UtcTime{secs - kSeconds1601To1970, rest * 100};
}

TEST(FileProperty, WindowsFileTimes) {
  EXPECT_EQ(UtcFromFileTime(116444736000000000ULL).seconds, 0);
  const auto t = UtcFromFileTime(116444736000000000ULL + 15);
  EXPECT_EQ(t.nanoseconds, 1500);
  EXPECT_EQ(UtcFromFileTime(0).seconds, -11644473600LL);
  // 2024-03-01 13:14:15 UTC as a file time makes the same record as the same time from stat.
  const auto fromTicks = FileProperty::FromFile(L"/x.doc", 1, UtcFromFileTime(133537724550000000ULL));
  EXPECT_EQ(fromTicks.Modified, FileProperty::FromFile(L"/x.doc", 1, {1709298855, 0}).Modified);
}

}  // namespace
