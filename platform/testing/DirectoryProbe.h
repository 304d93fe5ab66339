#pragma once
// A view of the directory service's calls to the system for one entry's attributes (StatAt, and
// StatHandle::StatAt where it asks the system), for tests that check what a walk costs per file.
// Layering (tests/layering): tests and tools may include this header; of the program's files only
// platform/common/Directory.cpp may, which defines what it declares for both systems.
#include <cstdint>

namespace platform::testing {

// Starts (true) or stops (false) counting, from 0, on every thread.
void CountEntryStats(bool on);
// The calls counted since counting started. Read it once the walk's threads have ended.
std::uint64_t EntryStats();

}  // namespace platform::testing
