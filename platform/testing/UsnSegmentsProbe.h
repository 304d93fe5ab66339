#pragma once
// A view of the file-table readers, for tests. Never included by the program.
#include <cstddef>

namespace platform::testing {

// How many helper threads this process has started so far to read file tables.
std::size_t HelpersStarted();

}  // namespace platform::testing
