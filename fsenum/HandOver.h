#pragma once
// HandOver: an enumerator's found files on their way to the window, many files to a send.
//
// Contract
//   - Add(category, record) appends the file in the store's form (scan/FoundBatch.h), and `category` must stay
//     valid while the object lives (the enumerator's own copy of the category's name).
//     While no target was ever named (NotifyWindow is kNoTarget) the file is dropped at once.
//   - The collected files are sent when they number settings.files (from Add), and once the first
//     of them has waited settings.delayMs or longer (checked by Add, and by Poll, which the gate
//     calls before every entry), so that a file found after a quiet stretch still shows soon. The
//     settings are the object's from its construction (BatchSettings: the program's by default).
//   - Send() sends what is collected now, if anything: the gate calls it before it blocks for a
//     pause and when it answers "stop", the enumerators at their end.
//   - A send is one synchronous WM_ENUM_FILE_FOUND to NotifyWindow with the batch as its body, made
//     only while NotifyWindow is a live target and EnumFinished is not signalled; otherwise the
//     files are dropped without a trace. Either way nothing is collected afterwards, also when the
//     handler throws (its exception reaches the caller), so no file is ever sent twice.
//   - Memory: at most settings.files records; the batch's storage is kept for the next one.
//   - One object per enumerator, used on that enumerator's thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/MessageTarget.h"
#include "scan/FileProperty.h"
#include "scan/ScanEvents.h"

namespace fsenum {

// How many files go to the window in one send, and how long the first of them may wait. Tests
// that act at one particular file (pause, stop or change the tree while exactly that file is
// handled) send one file at a time; those that need batches of a known size wait longer.
struct BatchSettings {
  // The window program on 200,000 matching files took 139,000 files a second with batches of 256,
  // 172,000 with 2,048 and 195,000 with 4,096 (records of a wide path each, then). With compact
  // records: 468,000 with 4,096, 485,000 with 8,192 and 510,000 with 16,384 (the headless scanner
  // 520,000), but at 16,384 the window's loop turned less often; a full batch of 8,192 is about
  // half a megabyte.
  static constexpr std::size_t kFiles = 8192;
  // The window must show a file within 50 ms of its discovery; the clock's steps and the window's
  // own turn take the rest.
  static constexpr std::int64_t kDelayMs = 20;

  std::size_t files = kFiles;
  std::int64_t delayMs = kDelayMs;
};

class HandOver {
 public:
  explicit HandOver(BatchSettings settings = {});
  HandOver(const HandOver&) = delete;
  HandOver& operator=(const HandOver&) = delete;

  void Add(const std::wstring& category, scan::FileProperty&& record);
  // The same for a file given as its folder's and its name's bytes (scan/FoundBatch.h).
  void Add(const std::wstring& category, std::string_view folder, std::string_view name, std::int64_t size,
           scan::OleDateTime modified);
  // Whether Add would keep a file now: false while no target was ever named.
  static bool Collecting() { return scan::NotifyWindow.load(std::memory_order_relaxed) != platform::kNoTarget; }
  void Poll() {
    // The clock is read only every few entries: a gate costs less than a clock read.
    if (!m_batch.empty() && (++m_polls & (kPollsPerCheck - 1)) == 0) SendIfDue();
  }
  void Send();

 private:
  static constexpr unsigned kPollsPerCheck = 8;

  void SendIfDue();

  const BatchSettings m_settings;

  scan::FoundBatch m_batch;
  std::int64_t m_firstAt = 0;  // when the batch's first file came, CoarseMilliseconds
  unsigned m_polls = 0;
};

}  // namespace fsenum
