#pragma once
// The date text of the details window's Date Modified column.
#include <string>

#include "scan/FileProperty.h"

namespace ui {

// Date half and time half of `modified` in the user's locale, joined by one space: the date in the
// locale's short form with the whole year (two digits would leave 1926 and 2026 alike), the time as
// the locale writes it (%X). A null date gives an empty half, an invalid one (or a failed
// formatting) "Invalid DateTime".
std::wstring DateText(const scan::OleDateTime& modified);

}  // namespace ui
