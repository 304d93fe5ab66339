#pragma once
// The scan's control: three process-wide manual-reset events, the window that receives the
// engine's messages, the two messages, and the small operations on the events.
//
// Contract
//   - ResumeEvent: signalled = the scan may run; reset = paused. Initially reset.
//   - ForceEvent: signalled = stop; it wins over ResumeEvent. Initially reset. Stays signalled
//     after a stopped scan until the next Start resets it.
//   - EnumFinished: signalled while no scan runs (idle). Initially signalled.
//   - The events exist from constant initialisation to process exit; any thread may test or wait
//     on them; only the window's thread (control operations) and the manager thread set or reset
//     them.
//   - NotifyWindow: the handle of the message target that receives WM_ENUM_FILE_FOUND and
//     WM_ENUM_FINISH; kNoTarget at process start, set by the Start operation, never cleared.
//   - WM_ENUM_FILE_FOUND (1124): its body is a FoundBatch (scan/FoundBatch.h), the files one enumerator found since its
//     previous send, in the order found, never empty; wParam = lParam = 0. The batch and the names
//     it points to are valid only during the send; the handler may empty it.
//     Sent only while EnumFinished is reset and NotifyWindow is a live target. Result unused.
//   - WM_ENUM_FINISH (1125): wParam = lParam = 0; sent once per scan after EnumFinished is
//     signalled. Result unused.
#include <atomic>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/MessageTarget.h"
#include "scan/FileProperty.h"
#include "scan/FoundBatch.h"

namespace scan {

extern platform::Event ResumeEvent;
extern platform::Event ForceEvent;
extern platform::Event EnumFinished;

extern std::atomic<platform::TargetHandle> NotifyWindow;

constexpr unsigned WM_ENUM_FILE_FOUND = platform::kWmUser + 100;
constexpr unsigned WM_ENUM_FINISH = platform::kWmUser + 101;
static_assert(WM_ENUM_FILE_FOUND == 1124 && WM_ENUM_FINISH == 1125);

// Pause-or-resume toggle: resumes when ResumeEvent is reset, pauses otherwise.
void ToggleResume();
// Stop: signals ForceEvent.
void StopScan();
// Idle test: EnumFinished is signalled.
bool IsIdle();
// Paused test: neither EnumFinished nor ResumeEvent is signalled.
bool IsPaused();

}  // namespace scan
