#include "platform/Console.h"

#include <csignal>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace platform {

bool IsTerminal(int stream) { return ::isatty(stream) == 1; }

void WatchInterrupts(std::function<void(int status)> onInterrupt) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  // Blocked here and, by inheritance, in every thread started afterwards: the signals then wait
  // for the watcher's sigwait instead of interrupting whichever thread they land on.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set, onInterrupt = std::move(onInterrupt)] {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) return;
    onInterrupt(128 + signal);
    if (sigwait(&set, &signal) != 0) return;
    _exit(128 + signal);
  }).detach();
}

}  // namespace platform
