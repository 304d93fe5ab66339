#pragma once
// Calendar fields, UTC to local time, and the user's locale's date and time texts.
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

// The date half ("%x") and the time half ("%X") of `t` in the user's default locale (taken from
// the environment, whatever the process's current C locale is). Empty optional when formatting
// fails. Fields are not checked beyond what the C library needs.
std::optional<std::wstring> FormatLocaleDate(const CalendarTime& t);
std::optional<std::wstring> FormatLocaleTime(const CalendarTime& t);

}  // namespace platform
