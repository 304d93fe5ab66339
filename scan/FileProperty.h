#pragma once
// FileProperty: the record of one found file, and the automation date it carries. Plain data:
// the texts that windows show of it (type name, size and date texts) are made where they are shown.
//
// Filling rule (every enumerator uses FileProperty::FromFile):
//   Path      the file's full path as wide text: the drive's root, each directory, the name,
//             joined by "/" (names decoded with platform::FromFsBytes, so the bytes survive)
//   Size      the file's size in bytes (64-bit)
//   Modified  the last write time (UTC) made local: if the system cannot make it local, 0.0 with
//             status invalid; otherwise the local calendar fields turned into an OleDateTime, valid
//             only when turning that date back into calendar fields gives the same year, month,
//             day, hour, minute and second (milliseconds play no part)
//
// Records are plain values: copying one copies its three fields; the same path may occur in two
// records.
#include <compare>
#include <cstdint>
#include <string>

#include "platform/LocalTime.h"

namespace scan {

// Automation date: days since 1899-12-30 00:00 with the time of day as the fraction. Before that
// day the integer part counts back and the fraction still counts forward from midnight
// (-1.25 is 1899-12-29 06:00), so comparisons go by the point in time, not by the raw number.
// Dates from the year 100 to 9999 can be represented.
class OleDateTime {
 public:
  enum Status { valid = 0, invalid = 1, null = 2 };

  OleDateTime() = default;
  OleDateTime(double value, Status status) : m_value(value), m_status(status) {}

  // From calendar fields (milliseconds ignored). Out-of-range fields give 0.0, invalid.
  static OleDateTime FromCalendar(const platform::CalendarTime& t);

  // Back to calendar fields, rounded to the nearest second. False when the status is not valid or
  // the value lies outside the representable years.
  bool ToCalendar(platform::CalendarTime& t) const;

  double GetValue() const { return m_value; }
  Status GetStatus() const { return m_status; }
  void SetStatus(Status status) { m_status = status; }

  // The point in time as a continuous number of days since 1899-12-30 00:00.
  double TimeValue() const;

  friend bool operator==(const OleDateTime& a, const OleDateTime& b) {
    return a.m_status == b.m_status && a.TimeValue() == b.TimeValue();
  }
  friend std::partial_ordering operator<=>(const OleDateTime& a, const OleDateTime& b) {
    return a.TimeValue() <=> b.TimeValue();
  }

 private:
  double m_value = 0.0;
  Status m_status = valid;
};

// A UTC time as the file system gives it.
struct UtcTime {
  std::int64_t seconds = 0;      // since 1970-01-01 00:00 UTC
  std::int32_t nanoseconds = 0;  // 0 .. 999,999,999
};

struct FileProperty {
  std::wstring Path;
  std::int64_t Size = 0;
  OleDateTime Modified;

  // Builds the record of a found file by the filling rule above.
  static FileProperty FromFile(std::wstring path, std::int64_t size, UtcTime modified);
  // Modified by the filling rule; made local through `times` where given (the same result,
  // cheaper for one thread's many files).
  static OleDateTime ModifiedAt(UtcTime modified, platform::LocalTimeCache* times = nullptr);

  // Path without its last component, ending in exactly one "/": "/data/a.doc" -> "/data/".
  std::wstring GetFolder() const;
  // The last component: "a.doc".
  std::wstring GetName() const;
  // The extension with its dot, or empty: ".doc".
  std::wstring GetExtension() const;
};

}  // namespace scan
