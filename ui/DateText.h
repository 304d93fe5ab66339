#pragma once
// The date text of the details window's Date Modified column.
#include <string>

#include "scan/FileProperty.h"

namespace ui {

// Date half and time half of `modified` in the user's locale (%x and %X), joined by one space. A
// null date gives an empty half, an invalid one (or a failed formatting) "Invalid DateTime".
std::wstring DateText(const scan::OleDateTime& modified);

}  // namespace ui
