#include "engine/EnumMgr.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/ChosenFolders.h"
#include "engine/Exclusions.h"
#include "fsenum/IFsEnum.h"
#include "fsenum/MftEnum.h"
#include "fsenum/SimpleEnum.h"
#include "log/Log.h"
#include "platform/Drives.h"
#include "platform/CaseFold.h"
#include "platform/KnownFolders.h"
#include "platform/SystemError.h"
#include "platform/Text.h"
#include "res/StringTable.h"
#include "scan/ScanEvents.h"

namespace engine {

namespace {

// Manager threads end on their own; they are kept here only so that the process can wait for
// them (WaitManagerThreads) and so that a finished one is joined rather than leaked.
struct ManagerSlot {
  std::thread thread;
  // Shared with the thread itself, which sets it as its last step, so that the slot can be
  // dropped before the thread has quite ended.
  std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
};
std::mutex g_managersLock;
std::list<ManagerSlot> g_managers;

// Joins the manager threads that have said they are done. Caller holds g_managersLock.
void ReapFinishedManagers() {
  for (auto it = g_managers.begin(); it != g_managers.end();) {
    if (it->done->load()) {
      if (it->thread.joinable()) it->thread.join();
      it = g_managers.erase(it);
    } else {
      ++it;
    }
  }
}

// The message of a system error code that reached the manager or a worker.
std::wstring MessageOf(std::uint32_t code) { return platform::SystemMessage(code); }

// The file table describes a whole volume and names paths from its mount point: it can be read
// only for an NTFS drive whose root is its mount point and whose mount shows the whole volume. A
// folder below a mount point, and a mount of a subtree, are walked like any other file system.
bool ReadsFileTable(const platform::Drive& drive, const std::wstring& fileSystem) {
  return platform::EqualNoCase(fileSystem, L"NTFS") && drive.root == drive.mountPoint &&
         drive.volumeRoot == "/";
}

}  // namespace

bool StartScan(platform::TargetHandle window, ScanRoots roots) {
  using namespace scan;
  if (!EnumFinished.IsSet()) return false;
  ResumeEvent.Reset();
  ForceEvent.Reset();
  EnumFinished.Reset();
  NotifyWindow.store(window);
  if (!roots.statistics) roots.statistics = std::make_shared<ScanStatistics>();

  std::lock_guard lock(g_managersLock);
  ReapFinishedManagers();
  ManagerSlot& slot = g_managers.emplace_back();
  try {
    slot.thread = std::thread([done = slot.done, roots = std::move(roots)] {
      try {
        ManagerThread(roots);
      } catch (...) {
        // Only the finish notice's handler can throw here; the scan has already ended.
        LOG_ERROR(L"The scan failed");
      }
      done->store(true);
    });
  } catch (const std::system_error& e) {
    // No manager: nothing will end the scan, so end it here as the manager would have.
    g_managers.pop_back();
    LOG_ERROR(MessageOf(static_cast<std::uint32_t>(e.code().value())));
    EnumFinished.Set();
    return false;
  }
  return true;
}

void WaitManagerThreads() {
  for (;;) {
    std::thread thread;
    {
      std::lock_guard lock(g_managersLock);
      ReapFinishedManagers();
      if (g_managers.empty()) return;
      thread = std::move(g_managers.front().thread);
      g_managers.pop_front();
    }
    if (thread.joinable()) thread.join();
  }
}

unsigned ManagerThread(const ScanRoots& request) {
  using namespace scan;
  LOG_DEBUG(L"Manager Thread is started");
  // The events stay as the Start operation left them: a stop given since then must hold.

  platform::IDriveList& volumes = request.volumes ? *request.volumes : platform::SystemDriveList();
  const std::shared_ptr<ScanStatistics> statistics =
      request.statistics ? request.statistics : std::make_shared<ScanStatistics>();
  std::vector<platform::Drive> fixed;
  std::vector<std::thread> workers;
  // The drives handed to the workers; they stay put until every worker has been joined.
  std::vector<std::unique_ptr<platform::Drive>> roots;
  std::unique_ptr<platform::FolderFacts> facts;
  // What the drives mounted below chosen folders are scanned with: drives, not chosen folders.
  ScanRoots mountedDrives;
  bool released = false;
  try {
    mountedDrives = request;
    mountedDrives.roots.reset();
    mountedDrives.kind = RootKind::Drive;
    LOG_DEBUG(L"Enumerating user's drives");
    FoldersAndMounts found;
    if (request.roots && request.kind == RootKind::ChosenFolder) {
      auto below = [&volumes](const platform::Drive& folder) {
        try {
          return volumes.DrivesBelow(folder);
        } catch (const platform::SystemError& e) {
          // The folder itself is still scanned; only what is mounted below it is missed.
          LOG_ERROR(folder.root << kRecordSeparator << L"The mounts below it cannot be listed: "
                                << MessageOf(e.Code()));
          return std::vector<platform::Drive>{};
        }
      };
      found = AddMountsBelow(*request.roots, request.oneFileSystem, below);
    } else {
      found.folders = request.roots ? *request.roots : volumes.Drives();
    }
    for (const platform::Drive& drive : found.folders) {
      if (drive.type == platform::DriveType::Fixed)
        fixed.push_back(drive);
      else
        statistics->AddLeftOutMount();  // its type record says why
      LOG_DEBUG(L"Type of " << drive.root << L" is " << platform::DriveTypeName(drive.type));
    }
    // The fixed drives mounted below chosen folders are scanned as the drives they are.
    const std::size_t chosenCount = fixed.size();
    for (const platform::Drive& drive : found.drives) {
      fixed.push_back(drive);
      LOG_DEBUG(L"Type of " << drive.root << L" is " << platform::DriveTypeName(drive.type));
    }
    for (const CoveredRoot& covered : found.covered)
      LOG_DEBUG(covered.by << kRecordSeparator << L"Scanned with this root: " << covered.root);
    for (const LeftOutMount& mount : found.leftOut) {
      LOG_DEBUG(mount.folder << kRecordSeparator << L"Mount is left out: " << mount.mount.root
                             << L" (" << mount.reason << L")");
      statistics->AddLeftOutMount();
    }

    // What the workers ask of the system (mount table, home, environment) is read once for
    // the whole scan; it outlives the workers.
    facts = std::make_unique<platform::FolderFacts>(platform::SystemFolderFacts());
    for (std::size_t i = 0; i < fixed.size(); ++i) {
      roots.push_back(std::make_unique<platform::Drive>(fixed[i]));
      const platform::Drive* handed = roots.back().get();
      const ScanRoots* given = i < chosenCount ? &request : &mountedDrives;
      workers.emplace_back([handed, shared = facts.get(), given, stats = statistics.get()] {
        try {
          WorkingThread(*handed, *shared, *given, *stats);
        } catch (...) {
          // Outside its own error section (its enumerators could not even be made): the thread
          // must still end normally, or the process would be terminated.
          LOG_ERROR(handed->root << kRecordSeparator << L"The drive's scan failed");
        }
      });
    }
    LOG_DEBUG(fixed.size() << L" working threads were created");

    LOG_DEBUG(L"Resume all the threads and wait for them to finish");
    if (request.beforeRelease) request.beforeRelease();
    ResumeEvent.Set();
    released = true;
    for (std::thread& worker : workers) worker.join();
    workers.clear();
    LOG_DEBUG(L"All the working threads finished");
  } catch (...) {
    // Whatever went wrong, the scan must end as usual: workers joined, finish notice sent. A
    // standard library system_error (a worker thread that could not be created) carries a system
    // error code too, and is told by the system's text like a SystemError.
    const platform::Failure failure = platform::DescribeError(std::current_exception());
    if (failure.code)
      LOG_ERROR(MessageOf(*failure.code));
    else
      LOG_ERROR(failure.RecordText(L"The scan failed"));
  }

  // Workers created before a failure are blocked at their start; release them as the normal
  // path would have, so that each can end and be joined.
  if (!released && !workers.empty()) ResumeEvent.Set();
  for (std::thread& worker : workers)
    if (worker.joinable()) worker.join();
  workers.clear();
  roots.clear();

  LOG_DEBUG(L"Raise EnumFinished event");
  EnumFinished.Set();

  const platform::TargetHandle window = NotifyWindow.load();
  if (platform::IsTarget(window)) platform::Send(window, WM_ENUM_FINISH, 0, 0);

  LOG_DEBUG(L"Manager Thread is finished");
  return 0;
}

unsigned WorkingThread(const platform::Drive& drive, const platform::FolderFacts& facts,
                       const ScanRoots& roots, ScanStatistics& statistics) {
  using namespace scan;
  const std::wstring& root = drive.root;
  LOG_DEBUG(L"Working thread for drive " << root << L" started");

  platform::IDriveList& volumes = roots.volumes ? *roots.volumes : platform::SystemDriveList();
  // The source is opened by its name, which may name another volume by now (an image replaced
  // under its mount): the real device is checked against the mount before its table is trusted.
  std::wstring notMounted;  // what differs, when it is not the mounted volume
  platform::VolumeJournalFactory journals = roots.journals;
  if (!journals)
    journals = [&drive, &notMounted](const std::string&, std::uint32_t& error) {
      return platform::OpenMountedNtfsVolumeJournal(drive, error, notMounted);
    };
  fsenum::CMftEnum mft(drive.source, std::move(journals), roots.batching);
  fsenum::CSimpleEnum simple(roots.batching);

  if (platform::Event::WaitAny(ForceEvent, ResumeEvent) == 0) {
    LOG_DEBUG(L"Working thread for drive " << root
                                           << L"received ForceEvent event and will be finished");
    return 0;
  }

  // A folder the enumerator could not read: one record, and the scan's count.
  auto notRead = [&root, &statistics](const std::wstring& folder, const std::wstring& reason) {
    LOG_ERROR(root << kRecordSeparator << L"Folder cannot be read: " << folder << L" ("
                   << qlog::EmptyMarked(reason) << L")");
    statistics.AddUnreadableFolder(folder);
  };

  try {
    if (!root.empty()) {
      std::wstring fileSystem = volumes.FileSystemName(drive);
      LOG_DEBUG(root << kRecordSeparator << L"File system of " << root << L" is "
                     << qlog::EmptyMarked(fileSystem));

      // Both enumerators get the same rules: the walk takes over when the file table cannot be
      // read, and it must then find what the file table would have found.
      fsenum::IFsEnum* const enumerators[] = {&mft, &simple};
      for (unsigned i = 0; i < 4; ++i) {
        const std::wstring& name = res::LoadString(res::IDS_DOCUMENTS + i);
        const std::wstring& patterns = res::LoadString(res::IDS_DOCUMENTS_PATTERNS + i);
        for (fsenum::IFsEnum* e : enumerators) e->AddCategory(name, patterns);
        LOG_DEBUG(root << kRecordSeparator << qlog::EmptyMarked(name)
                       << L" group is added with the following filter: "
                       << qlog::EmptyMarked(patterns));
      }
      std::vector<std::wstring> excluded;
      for (const std::wstring& folder : ExclusionFolders(drive, roots.kind, facts)) {
        for (fsenum::IFsEnum* e : enumerators) e->AddExclusion(folder);
        LOG_DEBUG(root << kRecordSeparator << L"Exclusion filter is added: "
                       << qlog::EmptyMarked(folder));
        if (std::find(excluded.begin(), excluded.end(), folder) == excluded.end())
          excluded.push_back(folder);
      }
      // Each one is there on this drive (ExclusionFolders lists no other): left out by rule.
      statistics.AddExcludedFolders(excluded.size());
      if (!facts.mounts.Empty()) {
        mft.SetMountTable(facts.mounts);
        simple.SetMountTable(facts.mounts);
      }
      for (fsenum::IFsEnum* e : enumerators) e->SetUnreadFolderSink(notRead);

      // The file table is tried first where it can be read at all; the raw volume may still
      // refuse to open (no root rights, not in the disk group), and then the drive is walked so
      // that its files are still found.
      bool walk = !ReadsFileTable(drive, fileSystem);
      bool enumerated = true;
      if (!walk) {
        enumerated = mft.EnumerateRoot(root);
        walk = mft.OpenError() != 0;
        if (walk && mft.OpenError() == platform::kErrorNotTheMountedVolume) {
          LOG_ERROR(root << kRecordSeparator << L"The volume at "
                         << platform::FromFsBytes(drive.source) << L" is not the one mounted on "
                         << root << L" (" << qlog::EmptyMarked(notMounted)
                         << L"); the directory walk is used instead");
        } else if (walk) {
          LOG_DEBUG(root << kRecordSeparator << L"The volume cannot be read directly ("
                         << MessageOf(mft.OpenError())
                         << L"); the directory walk is used instead");
        } else if (!mft.TableMismatch().empty()) {
          // The table said so before it reported anything: the walk reports each file once.
          LOG_ERROR(root << kRecordSeparator << L"File table does not match the volume: "
                         << mft.TableMismatch() << L"; the drive is walked instead");
          walk = true;
        }
      }
      if (walk) enumerated = simple.EnumerateRoot(root);
      // A stopped enumeration answers false too; only one that failed on its own lost files.
      if (!enumerated && !ForceEvent.IsSet()) notRead(root, L"the drive's enumeration failed");
    }
  } catch (...) {
    // A system error, or any other failure (memory exhausted, ...), ends this drive only; the
    // other drives and the scan go on.
    const platform::Failure failure = platform::DescribeError(std::current_exception());
    LOG_ERROR(root << kRecordSeparator << failure.RecordText(L"The drive's scan failed"));
  }

  LOG_DEBUG(root << kRecordSeparator << L"Working thread for drive " << root << L" finished");
  return 0;
}

}  // namespace engine
