#pragma once
// The one size format of the program: the main window's labels, the details window's Size column
// and quorvex-scan's summary all show a byte count this way.
#include <cstdint>
#include <string>

namespace scan {

// "%lld B" below 1,024 (negative sizes too), then KB, MB, GB with two decimals in the C library's
// current locale (strings 161-164). There is no unit above GB.
std::wstring SizeText(std::int64_t size);

}  // namespace scan
