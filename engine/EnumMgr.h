#pragma once
// The scan manager and the drive workers: one scan over the drives (or folders) it is given.
//
// Contract
//   - StartScan(window, roots) runs on the window's thread and only while the engine is idle
//     (EnumFinished signalled); otherwise it returns false and changes nothing. It resets
//     ResumeEvent, ForceEvent and EnumFinished (in that order), stores `window` in NotifyWindow
//     and starts ManagerThread with `roots` (engine/ScanRoots.h). From its return the scan counts
//     as running: a second StartScan is refused and a StopScan is not lost.
//   - ManagerThread takes the roots (or lists the drives of roots.volumes when none are given);
//     for chosen folders it adds the fixed drives mounted below them and leaves the other mounts
//     below them out (AddMountsBelow, engine/ChosenFolders.h), each left out with one record
//     "<folder> — Mount is left out: <mount point> (<type>, <why>)" and counted, as is every root
//     that is no fixed drive. It writes a record of each root's drive type, starts one
//     WorkingThread per fixed one (a drive mounted below a chosen folder as a drive), signals
//     ResumeEvent so that all begin together, waits for all of them, signals EnumFinished and,
//     when NotifyWindow is a live target, sends it WM_ENUM_FINISH and waits for the handler. No
//     file-found message can follow the finish message.
//   - WorkingThread waits for ResumeEvent or ForceEvent; on ForceEvent it ends without touching
//     the volume. Otherwise it asks the drive's file system, registers the four categories and the
//     drive's exclusions (ExclusionFolders, engine/Exclusions.h), and runs one enumerator over the
//     drive's root: the NTFS file-table enumerator for a whole NTFS volume at its mount point, the
//     directory walk for anything else, for an NTFS drive whose raw volume it cannot open, and
//     for one whose file table does not match the volume (CMftEnum::TableMismatch: one error
//     record "<root> — File table does not match the volume: <reason>; the drive is walked
//     instead", and the walk reports what the table did not).
//     Roots of RootKind::ChosenFolder are scanned as chosen folders.
//   - What a worker could not read goes into the scan's statistics (engine/ScanStatistics.h),
//     each with one error record "<root> — Folder cannot be read: <folder> (<reason>)": a folder
//     its enumerator could not read or not to its end, and the drive's root when the enumerator
//     failed (an enumeration that returns false without a stop). The excluded folders it
//     registered (each one present on the drive) are counted there too.
//   - Both write their records through the log facility (debug and error levels only).
//   - A system error (platform::SystemError) inside the manager or a worker is logged as one
//     error record with the system's text; any other exception (memory exhausted, ...) is logged
//     as one error record too. A failing worker ends its drive only; clean-up and the finish
//     notice follow as usual, and no exception ends the process.
//   - WaitManagerThreads() blocks until every manager thread started so far has ended. For the
//     headless scanner at exit and for tests; the window never calls it (the manager may be
//     waiting for the window's thread in its finish send).
#include <memory>

#include "engine/ScanRoots.h"
#include "engine/ScanStatistics.h"
#include "platform/Drives.h"
#include "platform/KnownFolders.h"
#include "platform/MessageTarget.h"

namespace engine {

// The blank, U+2014 and blank that the workers' records carry after the drive's root.
inline constexpr const wchar_t* kRecordSeparator = L" \u2014 ";

bool StartScan(platform::TargetHandle window, ScanRoots roots);

unsigned ManagerThread(const ScanRoots& roots);
// One drive's worker, with what the manager read once for the whole scan (the system's facts) and
// what the scan was given: `roots` (file-system names, the kind of the roots, how file tables are
// opened) and the statistics to fill.
unsigned WorkingThread(const platform::Drive& drive, const platform::FolderFacts& facts,
                       const ScanRoots& roots, ScanStatistics& statistics);

void WaitManagerThreads();

}  // namespace engine
