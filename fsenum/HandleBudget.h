#pragma once
// HandleBudget: a walk's share of the handles the process may hold. Every drive is walked on a
// thread of its own, all in one process, under one limit of open handles; each walk takes its
// share when it starts and gives it back when it ends, and fits its depth of kept handles to it.
//
// Contract
//   - HandleBudget(wanted): takes up to `wanted` handles. What is free is the process's limit
//     (platform/OpenFiles.h) less a reserve for the program's own files (kReserve plus a
//     sixteenth of the limit), less the handles open when the share is taken, less the shares of
//     the walks running now. A walk gets at least kMinimum, even when less is free: it then keeps
//     fewer handles and copes with a failed open (it gives handles back and tries again, or counts
//     the folder as unread).
//   - Granted(): the share taken, in [kMinimum, wanted] (wanted when the limit is unknown or
//     large enough).
//   - The destructor gives the share back. Thread-safe: shares are taken and given back under one
//     process-wide lock.
#include <cstddef>

namespace fsenum {

class HandleBudget {
 public:
  static constexpr std::size_t kReserve = 16;
  static constexpr std::size_t kMinimum = 8;

  explicit HandleBudget(std::size_t wanted);
  ~HandleBudget();
  HandleBudget(const HandleBudget&) = delete;
  HandleBudget& operator=(const HandleBudget&) = delete;

  std::size_t Granted() const { return m_granted; }

 private:
  std::size_t m_granted = 0;
};

}  // namespace fsenum
