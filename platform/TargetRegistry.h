#pragma once
// The registry of message targets: which handles name a live target (the "is a window" question),
// and how a sender finds the target that a handle names.
//
// Contract
//   - RegisterTarget gives a new target a handle that is never reused. The registry holds up to
//     256 live targets; registering one more throws std::length_error.
//   - IsTarget(handle) answers whether the handle names a live target; kNoTarget names none.
//   - A TargetUse made from a handle finds the live target the handle names (or none) and keeps it
//     in the registry until the use ends. Finding it takes no lock and allocates nothing.
//   - WithdrawTarget(handle) makes the handle name no target at once, then sleeps until every use
//     that found the target has ended, and frees the target's place. A use lasts moments (a send
//     being handed over, or a handler that runs on the sender's thread); the end of the last one
//     wakes the withdrawing thread. A use never waits for WithdrawTarget. Withdrawing a handle that
//     names no live target does nothing.
//   - RegisterTarget and WithdrawTarget belong to MessageTarget, TargetUse to its sends; others ask
//     IsTarget only.
#include <cstdint>

namespace platform {

class MessageTarget;

// Names a target. 0 names none.
using TargetHandle = std::uint64_t;
constexpr TargetHandle kNoTarget = 0;

bool IsTarget(TargetHandle target);

TargetHandle RegisterTarget(MessageTarget* target);
void WithdrawTarget(TargetHandle target);

struct TargetSlot;

// A sender's use of a handle: while it lasts, the target it found stays registered and alive.
class TargetUse {
 public:
  explicit TargetUse(TargetHandle target);
  ~TargetUse() { Release(); }
  TargetUse(const TargetUse&) = delete;
  TargetUse& operator=(const TargetUse&) = delete;

  // The live target the handle named when the use began, or nullptr.
  MessageTarget* Target() const { return m_target; }
  // Ends the use early; the target may be gone after it.
  void Release();

 private:
  TargetSlot* m_slot;
  MessageTarget* m_target = nullptr;
};

}  // namespace platform
