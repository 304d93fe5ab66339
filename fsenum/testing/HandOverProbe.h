#pragma once
// HandOverProbe: sets how many files an enumerator collects before it sends them, for tests that
// act at one particular file (pause, stop or change the tree while exactly that file is handled),
// and how long the first may wait, for tests that need batches of a known size.
// The program itself never includes this header; HandOver only names the probe as a friend.
#include <cstddef>
#include <cstdint>

#include "fsenum/HandOver.h"

namespace fsenum {

class HandOverProbe {
 public:
  // While it lives; set it while no enumeration runs.
  explicit HandOverProbe(std::size_t batchFiles, std::int64_t delayMs = HandOver::kBatchDelayMs)
      : m_files(HandOver::s_batchFiles), m_delay(HandOver::s_batchDelayMs) {
    HandOver::s_batchFiles = batchFiles;
    HandOver::s_batchDelayMs = delayMs;
  }
  ~HandOverProbe() {
    HandOver::s_batchFiles = m_files;
    HandOver::s_batchDelayMs = m_delay;
  }
  HandOverProbe(const HandOverProbe&) = delete;
  HandOverProbe& operator=(const HandOverProbe&) = delete;

 private:
  std::size_t m_files;
  std::int64_t m_delay;
};

}  // namespace fsenum
