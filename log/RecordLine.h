#pragma once
// How a record reads in the log file:
//
//   2026-12-15 06:10:55.123 [debug]  [Thread ID: 2468] [Log #5]  [File: x.cpp] [Line: 7]\r\n
//   <message>\r\n
//   \r\n
//
// The local time with milliseconds, every field zero-padded (the year to at least two digits);
// a blank; the level as "[debug] ", "[info]  ", "[warn]  ", "[ERROR] ", "[FATAL] ", or nothing
// for any other level (a record without a level shows two blanks); " [Thread ID: ", the thread
// id, "] [Log #", the record number, "] "; the location tag as it is (it begins with its own
// blank, so two blanks follow the number); CR LF, the message, CR LF, and CR LF again, so that an
// empty line ends every record. The thread id and the record number are written through the
// process-wide locale, with its digit grouping; the time stamp never is.
#include <cstdint>
#include <string>

#include "log/Writer.h"
#include "platform/LocalTime.h"

namespace qlog {

std::wstring FormatRecordLine(const Record& record, std::int32_t number, const platform::CalendarTime& localTime);

// The writer's formatter once the log is set up: each record with the local time of the moment
// it is written, numbered from 1 in the order written (the writer writes one at a time).
class RecordLine final : public Formatter {
 public:
  std::wstring Format(const Record& record) override;

 private:
  std::int32_t m_number = 0;
};

}  // namespace qlog
