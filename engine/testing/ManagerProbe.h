#pragma once
// ManagerProbe: lets a test hold the scan manager at a point of its run, to look at one state of
// the scan without depending on which thread runs first. The program never includes this header.
#include <functional>
#include <utility>

namespace engine {

namespace probe {
void SetBeforeRelease(std::function<void()> hook);  // engine/EnumMgr.cpp
}

// Places in the manager's run where a test can hold it.
enum class ManagerPoint {
  BeforeRelease,  // every worker has been created and waits; ResumeEvent is not yet signalled
};

// The manager thread calls `hook` at each point and goes on when it returns. Empty for none. Set
// it only while no scan runs.
inline void SetManagerHook(std::function<void(ManagerPoint)> hook) {
  if (!hook) return probe::SetBeforeRelease(nullptr);
  probe::SetBeforeRelease([hook = std::move(hook)] { hook(ManagerPoint::BeforeRelease); });
}

}  // namespace engine
