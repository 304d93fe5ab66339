#pragma once
// The scan manager and the drive workers: one scan over every fixed drive.
//
// Contract
//   - StartScan(window) runs on the window's thread and only while the engine is idle
//     (EnumFinished signalled); otherwise it returns false and changes nothing. It resets
//     ResumeEvent, ForceEvent and EnumFinished (in that order), stores `window` in NotifyWindow
//     and starts ManagerThread. From its return the scan counts as running: a second StartScan
//     is refused and a StopScan is not lost.
//   - ManagerThread lists the drives (platform::GetDrives), starts one WorkingThread per fixed
//     drive, signals ResumeEvent so that all begin together, waits for all of them, signals
//     EnumFinished and, when NotifyWindow is a live target, sends it WM_ENUM_FINISH and waits for
//     the handler. No file-found message can follow the finish message.
//   - WorkingThread(drive) waits for ResumeEvent or ForceEvent; on ForceEvent it ends without
//     touching the volume. Otherwise it asks the drive's file system, registers the four
//     categories and the drive's exclusions (ExclusionFolders, engine/Exclusions.h), and runs one
//     enumerator over the drive's root: the NTFS file-table enumerator for a whole NTFS volume at
//     its mount point, the directory walk for anything else and for an NTFS drive whose raw
//     volume it cannot open. The roots of a drive list of chosen folders (engine/ChosenFolders.h)
//     are scanned as chosen folders.
//   - Both write their records through the log facility (debug and error levels only).
//   - A system error (platform::SystemError) inside the manager or a worker is logged as one
//     error record with the system's text; any other exception (memory exhausted, ...) is logged
//     as one error record too. A failing worker ends its drive only; clean-up and the finish
//     notice follow as usual, and no exception ends the process.
//   - WaitManagerThreads() blocks until every manager thread started so far has ended. For the
//     headless scanner at exit and for tests; the window never calls it (the manager may be
//     waiting for the window's thread in its finish send).
#include <functional>
#include <string>

#include "engine/Exclusions.h"
#include "platform/Drives.h"
#include "platform/KnownFolders.h"
#include "platform/MessageTarget.h"

namespace scan {

// The blank, U+2014 and blank that the workers' records carry after the drive's root.
inline constexpr const wchar_t* kRecordSeparator = L" \u2014 ";

bool StartScan(platform::TargetHandle window);

unsigned ManagerThread();
unsigned WorkingThread(const platform::Drive& drive);
// The same with the system's facts read once for the whole scan and the kind of the drive
// list's roots (the manager's).
unsigned WorkingThread(const platform::Drive& drive, const platform::FolderFacts& facts,
                       RootKind kind);

void WaitManagerThreads();

// Places in the manager's run where a test can hold it, to look at one state of the scan without
// depending on which thread runs first.
enum class ManagerPoint {
  BeforeRelease,  // every worker has been created and waits; ResumeEvent is not yet signalled
};
// Test seam: the manager thread calls `hook` at each point and goes on when it returns. Empty (the
// default) for none. Set it only while no scan runs.
void SetManagerHook(std::function<void(ManagerPoint)> hook);

}  // namespace scan
