/*
 * Builds a date's text by running one lambda twice, for date and time, each half failing
 * independently.
 */
#include "ui/DateText.h"

#include "platform/Locale.h"
#include "platform/LocalTime.h"

namespace ui {

std::wstring DateText(const scan::OleDateTime& modified) {
  static const std::wstring kInvalid = L"Invalid DateTime";
  auto half = [&modified](bool date) -> std::wstring {
    if (modified.GetStatus() == scan::OleDateTime::null) return {};
    platform::CalendarTime t;
    if (!modified.ToCalendar(t)) return kInvalid;
    auto text = date ? platform::FormatLocaleDateFullYear(t) : platform::FormatLocaleTime(t);
    return text ? *text : kInvalid;
  };
  // A null date gives a lone space, not an empty string; a failed ToCalendar gives "Invalid
  // DateTime Invalid DateTime".
  return half(true) + L" " + half(false);
}

}  // namespace ui
