#pragma once
// RollingFileProbe: which file of its set a rolling file writes now, for the tests of rotation.
// Layering (tests/layering): tests and tools may include this header; of the program's files only
// log/RollingFile.cpp may, and it does not: RollingFile only names the probe as a friend.
#include <cstdint>

#include "log/RollingFile.h"

namespace qlog {

class RollingFileProbe {
 public:
  explicit RollingFileProbe(const RollingFile& f) : m_f(f) {}
  // 0 for P, 1 for P.2, ...
  std::int32_t CurrentIndex() const { return m_f.m_currentIndex; }

 private:
  const RollingFile& m_f;
};

}  // namespace qlog
