#include "platform/LocalTime.h"

#include <windows.h>

#include "platform/Text.h"
#include "platform/win32/SystemTime.h"

namespace platform {

namespace {
// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kEpochDelta = 116444736000000000LL;
}  // namespace

bool UtcToLocal(std::int64_t seconds, std::int32_t nanoseconds, CalendarTime& local) {
  // FILETIME counts from 1601; anything the conversion cannot hold is out of range.
  if (seconds < -kEpochDelta / 10000000 || seconds > (0x7FFFFFFFFFFFFFFFLL - kEpochDelta) / 10000000)
    return false;
  const std::int64_t ticks = seconds * 10000000 + kEpochDelta +
                             (nanoseconds >= 0 && nanoseconds < 1000000000 ? nanoseconds / 100 : 0);
  FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32)};
  SYSTEMTIME utc{}, st{};
  if (!::FileTimeToSystemTime(&ft, &utc)) return false;
  // The zone's rules of that year, asked of the system once per thread and year: asking for the
  // current zone on every call costs a system call or two per file (under Wine a look at the
  // zone file each time), and a scan converts one time per file. Like the C library's local
  // time, the process keeps the zone it learnt. The cache is plain data: a thread-local object
  // with a destructor corrupts the heap at thread exit in MinGW's runtime (seen under Wine).
  struct ZoneOfYear {
    int year;
    TIME_ZONE_INFORMATION tzi;
  };
  constexpr int kYearsKept = 16;
  thread_local ZoneOfYear zones[kYearsKept];
  thread_local int kept = 0, next = 0;
  const ZoneOfYear* zone = nullptr;
  for (int i = 0; i < kept && zone == nullptr; ++i)
    if (zones[i].year == utc.wYear) zone = &zones[i];
  if (zone == nullptr) {
    TIME_ZONE_INFORMATION tzi{};
    if (::GetTimeZoneInformationForYear(utc.wYear, nullptr, &tzi)) {
      ZoneOfYear& slot = zones[next];
      slot = {utc.wYear, tzi};
      next = (next + 1) % kYearsKept;
      if (kept < kYearsKept) ++kept;
      zone = &slot;
    }
  }
  if (!::SystemTimeToTzSpecificLocalTime(zone != nullptr ? &zone->tzi : nullptr, &utc, &st)) return false;
  local.year = st.wYear;
  local.month = st.wMonth;
  local.day = st.wDay;
  local.hour = st.wHour;
  local.minute = st.wMinute;
  local.second = st.wSecond;
  local.milliseconds = st.wMilliseconds;
  return true;
}

using win32::ToSystemTime;

// The user's short date and long time formats, as the shell shows them.
std::optional<std::wstring> FormatLocaleDate(const CalendarTime& t) {
  const SYSTEMTIME st = ToSystemTime(t);
  wchar_t buf[128];
  const int n = ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buf, 128, nullptr);
  // The count includes the terminator: "1/2/2024" gives 9 and keeps 8 characters. Failure gives 0
  // and empty text 1, so both become nullopt.
  if (n <= 1) return std::nullopt;
  return std::wstring(buf, static_cast<std::size_t>(n - 1));
}

std::optional<std::wstring> FormatLocaleTime(const CalendarTime& t) {
  const SYSTEMTIME st = ToSystemTime(t);
  wchar_t buf[128];
  const int n = ::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &st, nullptr, buf, 128);
  if (n <= 1) return std::nullopt;
  return std::wstring(buf, static_cast<std::size_t>(n - 1));
}

}  // namespace platform
