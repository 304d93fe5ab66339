#pragma once
// The level names of ConfigureLog, for the tests that check them without setting the log up.
// Layering (tests/layering): tests and tools may include this header, no file of the program may
// (it is no file's probe); log/Setup.cpp declares what it defines for it itself.
#include <cstdint>
#include <string_view>

namespace qlog {

// "none" 0xFFFFFFFF, "error" 4000, "info" 2000, "debug" 1000, "full" 0, in any case; anything
// else 4000. Defined in log/Setup.cpp.
std::uint32_t ThresholdFromLevelName(std::wstring_view name);

}  // namespace qlog
