#pragma once
// What a scan is asked to scan: handed to StartScan by value, so that nothing about it is global.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Exclusions.h"
#include "engine/ScanStatistics.h"
#include "fsenum/HandOver.h"
#include "platform/Drives.h"
#include "platform/VolumeJournal.h"

namespace engine {

struct ScanRoots {
  // The roots, each with its drive type: the manager records every one and scans the fixed ones.
  // Not given: the drives of `volumes`, listed by the manager as the scan begins (the window's
  // scan of the whole computer).
  std::optional<std::vector<platform::Drive>> roots;
  // How the roots came to be scanned (engine/Exclusions.h).
  RootKind kind = RootKind::Drive;
  // Chosen folders only: the fixed drives mounted below a folder are scanned as drives of their
  // own (engine/ChosenFolders.h), unless the scan keeps to each folder's own file system.
  bool oneFileSystem = false;
  // Answers each root's file-system name (and lists the drives when `roots` is not given): the
  // system's when null. One given here must outlive the scan.
  platform::IDriveList* volumes = nullptr;
  // Opens an NTFS volume's file table: the real device when empty.
  platform::VolumeJournalFactory journals;
  // Filled while the scan runs; the caller keeps a share to read it once the scan has ended. The
  // manager makes one when none is given.
  std::shared_ptr<ScanStatistics> statistics;
  // How each drive's found files are batched on their way to the window (fsenum/HandOver.h).
  fsenum::BatchSettings batching;
  // Called on the manager's thread once every worker has been created and waits, before
  // ResumeEvent lets them go: a test holds the scan there to look at that state. Empty for none.
  std::function<void()> beforeRelease;
};

}  // namespace engine
