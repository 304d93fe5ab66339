#pragma once
// What a command-line program needs from its console: whether a stream is a terminal, and the
// user's interrupt (Ctrl+C).
//
// Contract
//   - IsTerminal(stream): 1 = standard output, 2 = standard error; true when it is a terminal.
//   - WatchInterrupts(onInterrupt) must be called on the main thread before any other thread is
//     started. From then on the first interrupt (SIGINT, also SIGTERM) calls onInterrupt on a
//     watcher thread of its own (not inside a signal handler, so it may lock and wake), with the
//     exit status that a shell gives a program the interrupt ends: 130 for SIGINT (Ctrl+C; on
//     Windows also Ctrl+Break), 143 for SIGTERM (on Windows: the console is closed). A second
//     interrupt ends the process at once with its status, as an unwatched one would.
//     Threads started later inherit the blocked signals, so only the watcher receives them.
#include <functional>

namespace platform {

bool IsTerminal(int stream);

void WatchInterrupts(std::function<void(int status)> onInterrupt);

}  // namespace platform
