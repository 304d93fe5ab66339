#pragma once
// StatAheadProbe: a view of the look-ahead helper's queue, for tests that need to know the helper
// has done all it was given before they change the files under it.
// Layering (tests/layering): tests and tools may include this header; of the program's files only
// fsenum/StatAhead.cpp may, and it does not: StatAhead only names the probe as a friend.
#include <mutex>

#include "fsenum/StatAhead.h"

namespace fsenum {

class StatAheadProbe {
 public:
  static bool HasHelper(const StatAhead& s) { return s.m_helper.joinable(); }

  // Nothing published is waiting and the helper is on nothing: it has read every published
  // batch as far as the walk left it to it.
  static bool Idle(StatAhead& s) {
    std::lock_guard<std::mutex> lock(s.m_mutex);
    return s.m_waiting.empty() && s.m_working == nullptr;
  }
};

}  // namespace fsenum
