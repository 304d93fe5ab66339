#pragma once
// Calendar fields, UTC to local time, and the user's locale's date and time texts.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Broken-down time, all fields as people write them (month 1-12, day 1-31).
struct CalendarTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int milliseconds = 0;
};

// Converts a UTC time (seconds and nanoseconds since 1970-01-01 00:00 UTC) to local calendar
// fields in the process's time zone. False when the system cannot convert it (out of range).
bool UtcToLocal(std::int64_t seconds, std::int32_t nanoseconds, CalendarTime& local);

// UtcToLocal for one thread's many times, as a scan converts one per file: most files of a tree
// were written within the same hours, and asking the system's zone rules every time costs more
// than everything else a walk does for a file. For each UTC day it was asked about more than once,
// it asks UtcToLocal at the day's start, middle and end; where the three agree with each other
// and with the first time asked of that day on the offset from UTC, the other times of the day
// are made local with that offset by arithmetic (no zone changes its offset twice within a day
// and back). Elsewhere (a change of offset or a leap second within the day, a time out of
// range) it asks UtcToLocal, so the result is always UtcToLocal's. Not shared between threads.
class LocalTimeCache {
 public:
  bool UtcToLocal(std::int64_t seconds, std::int32_t nanoseconds, CalendarTime& local);

 private:
  struct Day {
    std::int64_t day = 0;
    std::int64_t offset = 0;  // local minus UTC, seconds
    enum : std::uint8_t { kEmpty, kSeen, kSteady, kChanging } state = kEmpty;
  };
  static constexpr std::size_t kDays = 16;
  Day m_days[kDays];
};

// The date half ("%x") and the time half ("%X") of `t` in the user's default locale (taken from
// the environment, whatever the process's current C locale is). Empty optional when formatting
// fails. Fields are not checked beyond what the C library needs.
std::optional<std::wstring> FormatLocaleDate(const CalendarTime& t);
std::optional<std::wstring> FormatLocaleTime(const CalendarTime& t);

}  // namespace platform
