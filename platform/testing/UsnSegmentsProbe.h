#pragma once
// A view of the file-table readers, for tests.
// Layering (tests/layering): tests and tools may include this header; of the program's files only
// a UsnSegments.cpp of platform/ may: platform/common/UsnSegments.cpp, which defines what it
// declares.
#include <cstddef>

namespace platform::testing {

// How many helper threads this process has started so far to read file tables.
std::size_t HelpersStarted();

}  // namespace platform::testing
