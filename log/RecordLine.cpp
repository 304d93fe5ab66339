/*
 * Composes a record's complete text in a single pass from front to back, given the record, its
 * number and a local time. RecordLine supplies the last two, counting up and reading the clock for
 * each record, while FormatRecordLine itself depends only on its arguments and the process-wide
 * locale.
 */
#include "log/RecordLine.h"

#include <chrono>
#include <sstream>

namespace qlog {

namespace {

const wchar_t* LevelText(std::uint32_t level) noexcept {
  // Only exact values match: a level of 1500 yields no text.
  switch (level) {
    case kLevelDebug: return L"[debug] ";
    case kLevelInfo: return L"[info]  ";
    case kLevelWarn: return L"[warn]  ";
    case kLevelError: return L"[ERROR] ";
    case kLevelFatal: return L"[FATAL] ";
    default: return L"";
  }
}

void AppendPadded(std::wstring& out, int value, std::size_t width) {
  const std::wstring digits = std::to_wstring(value);
  // The test also keeps the unsigned subtraction from wrapping. A value of 7 at width 3 gives
  // "007", and 2026 at width 2 is left whole.
  if (digits.size() < width) out.append(width - digits.size(), L'0');
  out += digits;
}

// Through the process-wide locale, with its digit grouping.
template <class Number>
std::wstring InUserLocale(Number value) {
  std::wostringstream out;
  out << value;
  return out.str();
}

platform::CalendarTime LocalNow() {
  using namespace std::chrono;
  const std::int64_t ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  std::int64_t seconds = ns / 1000000000;
  std::int64_t rest = ns % 1000000000;
  // Division rounds towards zero, so a time before 1970 leaves a negative rest. For -1 ns, second
  // 0 and rest -1 become second -1 and rest 999999999.
  if (rest < 0) rest += 1000000000, --seconds;
  platform::CalendarTime t;  // all zero in the unlikely case the system cannot convert it
  platform::UtcToLocal(seconds, static_cast<std::int32_t>(rest), t);
  return t;
}

}  // namespace

std::wstring FormatRecordLine(const Record& record, std::int32_t number, const platform::CalendarTime& localTime) {
  const platform::CalendarTime& t = localTime;
  std::wstring line;
  // Room for the message and a typical head, to avoid regrowing; a longer location tag still fits.
  line.reserve(record.message.size() + 128);
  AppendPadded(line, t.year, 2);
  line += L'-';
  AppendPadded(line, t.month, 2);
  line += L'-';
  AppendPadded(line, t.day, 2);
  line += L' ';
  AppendPadded(line, t.hour, 2);
  line += L':';
  AppendPadded(line, t.minute, 2);
  line += L':';
  AppendPadded(line, t.second, 2);
  line += L'.';
  AppendPadded(line, t.milliseconds, 3);
  line += L' ';
  line += LevelText(record.level);
  line += L" [Thread ID: ";
  line += InUserLocale(record.threadId);
  line += L"] [Log #";
  line += InUserLocale(number);
  line += L"] ";
  line += record.location ? record.location : L"";
  line += L"\r\n";
  line += record.message;
  line += L"\r\n\r\n";
  return line;
}

std::wstring RecordLine::Format(const Record& record) {
  // Counted in unsigned arithmetic: past the largest number it wraps instead of overflowing.
  m_number = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_number) + 1u);
  // The number is already taken at this point, so a record whose formatting throws leaves a gap in
  // the numbering.
  return FormatRecordLine(record, m_number, LocalNow());
}

}  // namespace qlog
