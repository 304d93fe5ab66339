#include "platform/LocalTime.h"

#include <locale.h>
#include <time.h>

#include <limits>

#include "platform/Text.h"
#include "platform/posix/CalendarFormat.h"

namespace platform {

std::optional<std::wstring> posix::FormatCalendar(const CalendarTime& t, const char* format, locale_t loc) {
  struct tm tm {};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;
  // The weekday and day of the year, in case the locale's format names them.
  struct tm probe = tm;
  if (timegm(&probe) != static_cast<time_t>(-1)) {
    tm.tm_wday = probe.tm_wday;
    tm.tm_yday = probe.tm_yday;
  }
  char buf[256];
  const size_t n = strftime_l(buf, sizeof buf, format, &tm, loc);
  if (n == 0) return std::nullopt;
  return FromFsBytes(std::string_view(buf, n));
}

bool UtcToLocal(std::int64_t seconds, std::int32_t nanoseconds, CalendarTime& local) {
  if (seconds < std::numeric_limits<time_t>::min() || seconds > std::numeric_limits<time_t>::max())
    return false;
  const time_t t = static_cast<time_t>(seconds);
  struct tm tm {};
  if (!localtime_r(&t, &tm)) return false;
  local.year = tm.tm_year + 1900;
  local.month = tm.tm_mon + 1;
  local.day = tm.tm_mday;
  local.hour = tm.tm_hour;
  local.minute = tm.tm_min;
  // A leap second shows as :60; the calendar the program uses has none.
  local.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  local.milliseconds = nanoseconds >= 0 && nanoseconds < 1000000000 ? nanoseconds / 1000000 : 0;
  return true;
}

namespace {
locale_t UserLocale() {
  // The user's locale from the environment, independent of setlocale() calls in the process.
  static const locale_t loc = [] {
    locale_t l = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    return l ? l : newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  }();
  return loc;
}

std::optional<std::wstring> Format(const CalendarTime& t, const char* format) {
  const locale_t loc = UserLocale();
  if (!loc) return std::nullopt;
  return posix::FormatCalendar(t, format, loc);
}
}  // namespace

std::optional<std::wstring> FormatLocaleDate(const CalendarTime& t) { return Format(t, "%x"); }
std::optional<std::wstring> FormatLocaleTime(const CalendarTime& t) { return Format(t, "%X"); }

}  // namespace platform
