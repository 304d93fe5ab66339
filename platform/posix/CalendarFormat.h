#pragma once
// A calendar time written with strftime's conversions in a given locale, for the date and time
// texts of both the log's and the windows' services.
#include <locale.h>

#include <optional>
#include <string>

#include "platform/LocalTime.h"

namespace platform::posix {

// Empty when the text is longer than the room strftime is given, or the format gives nothing.
std::optional<std::wstring> FormatCalendar(const CalendarTime& t, const char* format, locale_t loc);

}  // namespace platform::posix
