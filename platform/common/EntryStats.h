#pragma once
// The count of the directory service's calls to the system for one entry's attributes, which
// tests read through platform/testing/DirectoryProbe.h. Each system's Directory.cpp counts a
// call where it asks the system, not where a listing gave the answer.

namespace platform::entry_stats {

// Counts one call while a test counts them; nothing otherwise.
void Count();
// Counts one open of a child folder (OpenAt, OpenBelow) in the same way.
void CountOpen();

}  // namespace platform::entry_stats
