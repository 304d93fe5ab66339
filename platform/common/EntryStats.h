#pragma once
// The count of the directory service's calls to the system for one entry's attributes, which
// tests read through platform/testing/DirectoryProbe.h. Each system's Directory.cpp counts a
// call where it asks the system, not where a listing gave the answer.

#include <string_view>

namespace platform::entry_stats {

// Counts one call while a test counts them, after the test's hook has seen `name` (the entry's
// name; empty where the call names a whole path, as on Windows); nothing otherwise.
void Count(std::string_view name = {});
// Counts one open of a child folder (OpenAt, OpenBelow) in the same way.
void CountOpen();

}  // namespace platform::entry_stats
