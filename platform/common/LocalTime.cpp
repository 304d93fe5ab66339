#include "platform/LocalTime.h"

#include <chrono>

namespace platform {

namespace {
constexpr std::int64_t kDay = 86400;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The calendar fields of a count of seconds since 1970-01-01 00:00 in the same time scale.
CalendarTime Fields(std::int64_t seconds, std::int32_t nanoseconds) {
  using namespace std::chrono;
  const std::int64_t day = FloorDiv(seconds, kDay);
  const std::int64_t inDay = seconds - day * kDay;
  const year_month_day date{sys_days{days{day}}};
  CalendarTime t;
  t.year = static_cast<int>(date.year());
  t.month = static_cast<int>(static_cast<unsigned>(date.month()));
  t.day = static_cast<int>(static_cast<unsigned>(date.day()));
  t.hour = static_cast<int>(inDay / 3600);
  t.minute = static_cast<int>(inDay / 60 % 60);
  t.second = static_cast<int>(inDay % 60);
  t.milliseconds = nanoseconds >= 0 && nanoseconds < 1000000000 ? nanoseconds / 1000000 : 0;
  return t;
}

// The seconds since 1970-01-01 00:00 that calendar fields `t` name, read as UTC.
std::int64_t SecondsOf(const CalendarTime& t) {
  using namespace std::chrono;
  const sys_days date{year{t.year} / month{static_cast<unsigned>(t.month)} / day{static_cast<unsigned>(t.day)}};
  return static_cast<std::int64_t>(date.time_since_epoch().count()) * kDay + t.hour * 3600 + t.minute * 60 + t.second;
}

// Local minus UTC for `seconds`, as UtcToLocal makes it local; false where it cannot.
bool OffsetAt(std::int64_t seconds, std::int64_t& offset) {
  CalendarTime t;
  if (!UtcToLocal(seconds, 0, t)) return false;
  offset = SecondsOf(t) - seconds;
  return true;
}
}  // namespace

bool LocalTimeCache::UtcToLocal(std::int64_t seconds, std::int32_t nanoseconds, CalendarTime& local) {
  // Far outside any file's time the arithmetic could overflow: the system decides there.
  constexpr std::int64_t kFar = std::int64_t{1} << 40;
  if (seconds <= -kFar || seconds >= kFar) return platform::UtcToLocal(seconds, nanoseconds, local);
  const std::int64_t day = FloorDiv(seconds, kDay);
  Day& d = m_days[static_cast<std::size_t>(day) % kDays];
  if (d.state == Day::kSteady && d.day == day) {
    local = Fields(seconds + d.offset, nanoseconds);
    return true;
  }
  if (d.state == Day::kSeen && d.day == day) {
    // The second time of this day: the day is steady when its start, middle and end have the
    // offset the first time had.
    const std::int64_t start = day * kDay;
    std::int64_t a = 0, b = 0, c = 0;
    const bool steady = OffsetAt(start, a) && OffsetAt(start + kDay / 2, b) && OffsetAt(start + kDay - 1, c) &&
                        a == d.offset && b == d.offset && c == d.offset;
    d.state = steady ? Day::kSteady : Day::kChanging;
    if (steady) {
      local = Fields(seconds + d.offset, nanoseconds);
      return true;
    }
  }
  if (d.state == Day::kChanging && d.day == day) return platform::UtcToLocal(seconds, nanoseconds, local);
  // The first time of this day (or of one that shares its slot): asked of the system as it is.
  if (!platform::UtcToLocal(seconds, nanoseconds, local)) return false;
  d = Day{day, SecondsOf(local) - seconds, Day::kSeen};
  return true;
}

}  // namespace platform
