#pragma once
// A view of the events' shared wait, for tests that must know a thread has reached a wait before
// they go on.
// Layering (tests/layering): tests and tools may include this header; of the program's files only
// an Event.cpp of platform/ may: platform/common/Event.cpp, which defines what it declares.

namespace platform::testing {

// How many threads are asleep in Event::Wait or Event::WaitAny right now, on any event.
int SleepingThreads();

}  // namespace platform::testing
