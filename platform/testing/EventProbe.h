#pragma once
// A view of the events' shared wait, for tests that must know a thread has reached a wait before
// they go on. Never included by the program.

namespace platform::testing {

// How many threads are asleep in Event::Wait or Event::WaitAny right now, on any event.
int SleepingThreads();

}  // namespace platform::testing
