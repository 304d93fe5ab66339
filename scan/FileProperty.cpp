#include "scan/FileProperty.h"

#include <cmath>

#include "platform/Path.h"

namespace scan {

namespace {
constexpr std::int64_t kSecondsPerDay = 86400;
// 1899-12-30 counted from 1970-01-01.
constexpr std::int64_t kOleEpochDays = -25569;
// 0100-01-01 and 9999-12-31 as automation day numbers.
constexpr double kMinValue = -657434.0;
constexpr double kMaxValue = 2958466.0;  // exclusive: the end of 9999-12-31

// Days since 1970-01-01 of a proleptic Gregorian date.
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last; January and February therefore
  // belong to the year before.
  y -= m <= 2;
  // Integer division truncates toward zero, so negative years are shifted by 399 to round down
  // instead.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // (153 * n + 2) / 5 is the number of days before the nth month after March: 31 for April (n =
  // 1), 61 for May (n = 2).
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days, and 719468 moves day 0 from 0000-03-01 to 1970-01-01.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365. Day 1460, the first leap day of an era, gives
  // 1459 / 365 = 3 and so stays in year 3 instead of opening year 4.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}
}  // namespace

OleDateTime OleDateTime::FromCalendar(const platform::CalendarTime& t) {
  // The month is tested before DaysInMonth uses it as an array index.
  if (t.year < 100 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > DaysInMonth(t.year, t.month) || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
      t.minute > 59 || t.second < 0 || t.second > 59)
    return OleDateTime(0.0, invalid);
  const std::int64_t serial =
      DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) -
      kOleEpochDays;
  const double fraction =
      static_cast<double>(t.hour * 3600 + t.minute * 60 + t.second) / kSecondsPerDay;
  // Before the epoch the time of day is subtracted: 1899-12-28 18:00 has serial -2 and fraction
  // 0.75, giving -2.75.
  const double value = serial >= 0 ? static_cast<double>(serial) + fraction
                                   : static_cast<double>(serial) - fraction;
  return OleDateTime(value, valid);
}

bool OleDateTime::ToCalendar(platform::CalendarTime& t) const {
  // The lower bound is one day further down because times on 0100-01-01 run from -657434 to just
  // above -657435.
  if (m_status != valid || !std::isfinite(m_value) || m_value <= kMinValue - 1.0 ||
      m_value >= kMaxValue)
    return false;
  double whole = std::trunc(m_value);
  std::int64_t serial = static_cast<std::int64_t>(whole);
  std::int64_t seconds = std::llround(std::fabs(m_value - whole) * kSecondsPerDay);
  // Rounding can reach a full day: 2.999999 gives 86400 seconds, which becomes day 3 at 00:00. On
  // the last day this carry can reach year 10000, hence the second year check below.
  if (seconds >= kSecondsPerDay) {
    seconds -= kSecondsPerDay;
    ++serial;
  }
  int year = 0, month = 0, day = 0;
  CivilFromDays(serial + kOleEpochDays, year, month, day);
  if (year < 100 || year > 9999) return false;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = static_cast<int>(seconds / 3600);
  t.minute = static_cast<int>(seconds / 60 % 60);
  t.second = static_cast<int>(seconds % 60);
  t.milliseconds = 0;
  return true;
}

double OleDateTime::TimeValue() const {
  if (m_value >= 0) return m_value;
  const double whole = std::trunc(m_value);
  // Mirrors the fraction so that it counts forward: -1.25 becomes -1 + 0.25 = -0.75.
  return whole + (whole - m_value);
}

FileProperty FileProperty::FromFile(std::wstring path, std::int64_t size, UtcTime modified) {
  FileProperty p;
  p.Path = std::move(path);
  p.Size = size;
  p.Modified = ModifiedAt(modified);
  return p;
}

OleDateTime FileProperty::ModifiedAt(UtcTime modified, platform::LocalTimeCache* times) {
  platform::CalendarTime local;
  if (!(times ? times->UtcToLocal(modified.seconds, modified.nanoseconds, local)
              : platform::UtcToLocal(modified.seconds, modified.nanoseconds, local)))
    return OleDateTime(0.0, OleDateTime::invalid);
  // No need to convert back to see that the value names the same second: for every date
  // FromCalendar accepts, the day number is below 2^22, so the fraction holds the time of day to
  // within 1e-4 s and ToCalendar's rounding gives the very fields back (a test goes through every
  // day of the range). The walk converts every file's time: the way back cost it a sixth of its
  // work on a tree full of matches.
  return OleDateTime::FromCalendar(local);
}

std::wstring FileProperty::GetFolder() const {
  return platform::AddSeparator(platform::RemoveFileSpec(Path));
}

std::wstring FileProperty::GetName() const { return std::wstring(platform::FindFileName(Path)); }

std::wstring FileProperty::GetExtension() const {
  return std::wstring(platform::FindExtension(Path));
}

}  // namespace scan
