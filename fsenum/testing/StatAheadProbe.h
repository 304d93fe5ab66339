#pragma once
// StatAheadProbe: a view of the look-ahead pool's queue, for tests that need to know the helpers
// have done all they were given before they change the files under them.
// Layering (tests/layering): tests and tools may include this header; of the program's files only
// fsenum/StatAhead.cpp may, and it does not: StatAhead only names the probe as a friend.
#include <cstdint>
#include <mutex>

#include "fsenum/StatAhead.h"

namespace fsenum {

class StatAheadProbe {
 public:
  static bool HasHelper(const StatAhead& s) { return !s.m_helpers.empty(); }
  static std::size_t Helpers(const StatAhead& s) { return s.m_helpers.size(); }

  // Nothing published is waiting and no helper is on anything: they have read every published
  // batch as far as the walk (or a pause) left it to them.
  static bool Idle(StatAhead& s) {
    std::lock_guard<std::mutex> lock(s.m_mutex);
    return s.m_waiting.empty() && s.m_working == 0;
  }

  // The files of a batch the walk read itself because the helper on them was too slow for it.
  static std::uint64_t Overtaken(const StatAhead::Batch& b) { return StatAhead::Overtaken(b); }

  // The caller plays a helper that has claimed `file` and is in the call that reads it (false
  // where the file was not free), until FinishAsHelper hands over `read` as what that call gave.
  static bool ClaimAsHelper(StatAhead::Batch& b, std::uint32_t file) { return StatAhead::ClaimAsHelper(b, file); }
  static void FinishAsHelper(StatAhead::Batch& b, std::uint32_t file, const platform::FileStat& read) {
    StatAhead::FinishAsHelper(b, file, read);
  }
  // The files of a batch the walk read itself before their turn came.
  static std::size_t ReadAheadByWalk(const StatAhead::Batch& b) { return StatAhead::ReadAheadByWalk(b); }

  // Every helper waits for work.
  static bool AllHelpersWaiting(StatAhead& s) {
    std::lock_guard<std::mutex> lock(s.m_mutex);
    return s.m_idle == s.m_helpers.size();
  }
};

}  // namespace fsenum
