#pragma once
// ReadAheadProbe: lets a test see that every reader has come to rest, so that it can tell, with no
// waiting on the clock, what the readers did before they stopped.
// Layering (tests/layering): tests and tools may include this header; of the program's files only
// fsenum/ReadAhead.cpp may, and it does not: ReadAhead only names the probe as a friend.
#include <mutex>

#include "fsenum/ReadAhead.h"

namespace fsenum {

class ReadAheadProbe {
 public:
  // Every reader started so far waits for work, and at least one was started.
  static bool AllReadersWaiting(ReadAhead& r) {
    std::lock_guard<std::mutex> lock(r.m_mutex);
    return !r.m_readers.empty() && r.m_idle == r.m_readers.size();
  }
  // Every reader waits for work and no request has a folder left to start: what was asked is
  // done (where there was room to keep it).
  static bool AllDone(ReadAhead& r) {
    std::lock_guard<std::mutex> lock(r.m_mutex);
    if (r.m_readers.empty() || r.m_idle != r.m_readers.size()) return false;
    for (const auto& request : r.m_requests)
      if (request->next < request->starts.size()) return false;
    return true;
  }
  // The walk waits in Take for a reader to hand a warm folder over.
  static bool WalkWaits(ReadAhead& r) {
    std::lock_guard<std::mutex> lock(r.m_mutex);
    for (const auto& request : r.m_requests) {
      const std::size_t i = request->hurry.load(std::memory_order_relaxed);
      if (i < request->state.size() && request->state[i] == ReadAhead::Request::kReading) return true;
    }
    return false;
  }
};

}  // namespace fsenum
