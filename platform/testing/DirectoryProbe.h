#pragma once
// A view of the directory service's calls to the system for one entry's attributes (StatAt, and
// StatHandle::StatAt where it asks the system), and of its opens of child folders (OpenAt,
// OpenBelow), for tests that check what a walk costs per file and what its helpers do.
// Layering (tests/layering): tests and tools may include this header; of the program's files only
// platform/common/Directory.cpp may, which defines what it declares for both systems.
#include <cstdint>
#include <functional>
#include <string_view>

namespace platform::testing {

// Starts (true) or stops (false) counting, from 0, on every thread.
void CountEntryStats(bool on);
// The calls counted since counting started. Read it once the walk's threads have ended.
std::uint64_t EntryStats();
// The child folders opened since counting started, by any thread.
std::uint64_t FolderOpens();
// While counting, calls `hook` before each counted call, on the calling thread, with the entry's
// name (empty on Windows, where the call names a whole path); null for none. Set it while no
// other thread of the test's runs.
void OnEntryStat(std::function<void(std::string_view name)> hook);

}  // namespace platform::testing
