#include "scan/ScanEvents.h"

namespace scan {

// Constant-initialised: they exist before any static constructor could use them.
constinit platform::Event ResumeEvent{false};
constinit platform::Event ForceEvent{false};
constinit platform::Event EnumFinished{true};

constinit std::atomic<platform::TargetHandle> NotifyWindow{platform::kNoTarget};

void ToggleResume() {
  if (!ResumeEvent.IsSet())
    ResumeEvent.Set();
  else
    ResumeEvent.Reset();
}

void StopScan() { ForceEvent.Set(); }

bool IsIdle() { return EnumFinished.IsSet(); }

bool IsPaused() { return !EnumFinished.IsSet() && !ResumeEvent.IsSet(); }

}  // namespace scan
