/*
 * Collects what a scan sends and logs, so that a test can check it afterwards. Messages from the
 * engine reach the handler built in the ScanRun constructor while the test's thread pumps, and
 * that handler fills the public result fields. Log text takes another route: a destination
 * registered before the first test copies it into the process-wide RecordLog, whose mutex admits
 * any thread. Drive answers come from a table the test fills, and the files to scan from a
 * temporary tree.
 */
#include "ScanHarness.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>

#include "log/Writer.h"
#include "platform/SystemError.h"
#include "engine/EnumMgr.h"
#include "scan/FileProperty.h"
#include "scan/ScanEvents.h"
#include "tests/support/HostFiles.h"

namespace testing_manager {
namespace {

class CaptureDestination : public qlog::Destination {
 public:
  void Write(const std::wstring& text) override { RecordLog::Instance().Add(text); }
};

// Routes every record to RecordLog: a destination with no formatter receives the bare message.
struct InstallCapture : ::testing::Environment {
  void SetUp() override {
    qlog::LogInstance().GetWriter().AddDestination(std::make_shared<CaptureDestination>());
    qlog::LogInstance().EndCaching();
  }
};
// Registered during static initialization, ahead of the test run. GoogleTest owns the environment
// and deletes it, so nothing here may.
[[maybe_unused]] auto* const g_capture =
    ::testing::AddGlobalTestEnvironment(new InstallCapture);

}  // namespace

RecordLog& RecordLog::Instance() {
  static RecordLog log;
  return log;
}

void RecordLog::Clear() {
  std::lock_guard lock(m_lock);
  m_records.clear();
}

std::vector<std::wstring> RecordLog::Records() {
  std::lock_guard lock(m_lock);
  return m_records;
}

std::vector<std::wstring> RecordLog::Matching(const std::wstring& part) {
  std::vector<std::wstring> out;
  // Records() returns a copy and has released the lock by the time the search starts. Holding
  // m_lock here as well would deadlock, since std::mutex is not recursive.
  for (auto& r : Records())
    if (r.find(part) != std::wstring::npos) out.push_back(r);
  return out;
}

void RecordLog::Add(const std::wstring& text) {
  std::lock_guard lock(m_lock);
  m_records.push_back(text);
}

void FakeDriveList::Add(const std::wstring& root, platform::DriveType type,
                        const std::wstring& fileSystem) {
  Entry e;
  e.drive.root = root;
  e.drive.mountPoint = root;
  e.drive.type = type;
  e.drive.source = "/nonexistent-device-for-tests";
  e.fileSystem = fileSystem;
  entries.push_back(e);
}

std::vector<platform::Drive> FakeDriveList::Drives() {
  if (failListing && failure) std::rethrow_exception(failure);
  if (failListing) throw std::runtime_error("drive list crashed");
  std::vector<platform::Drive> out;
  for (const auto& e : entries) out.push_back(e.drive);
  return out;
}

std::wstring FakeDriveList::FileSystemName(const platform::Drive& drive) {
  std::lock_guard lock(m_lock);
  // Counted before any throw, so failed queries are included.
  ++volumeQueries;
  if (!throwFor.empty() && drive.root == throwFor) {
    if (failure) std::rethrow_exception(failure);
    throw std::runtime_error("volume query crashed");
  }
  // The first entry with the root decides; a later duplicate is never reached.
  for (const auto& e : entries) {
    if (e.drive.root != drive.root) continue;
    if (e.fileSystem.empty()) throw platform::SystemError{EIO};
    return e.fileSystem;
  }
  throw platform::SystemError{ENOENT};
}

TempTree::TempTree(const std::string& label) {
  static std::atomic<int> serial{0};
  // The serial is shared by all labels: in process 42, trees "a" and then "b" end in a-42-0 and
  // b-42-1.
  m_root = std::filesystem::temp_directory_path() /
           ("quorvex-mgr-" + label + "-" + std::to_string(::getpid()) + "-" +
            std::to_string(serial++));
  // A process that had the same id may have left a folder of this name.
  std::filesystem::remove_all(m_root);
  std::filesystem::create_directories(m_root);
  // canonical() needs an existing path, hence after the creation; it resolves symbolic links in
  // the temporary path.
  m_root = std::filesystem::canonical(m_root);
}

TempTree::~TempTree() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(m_root, ec);
}

void TempTree::File(const std::string& relative, std::size_t size) {
  auto path = m_root / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

void TempTree::Folder(const std::string& relative) {
  std::filesystem::create_directories(m_root / relative);
}

ScanRun::ScanRun(engine::ScanRoots roots) : m_roots(std::move(roots)) {
  // The handler captures this, so a ScanRun must stay at its address.
  m_target = std::make_unique<platform::QueueMessageTarget>(
      [this](const platform::Message& message) -> platform::LResult {
        if (message.id == scan::WM_ENUM_FILE_FOUND) {
          if (finishNotices) fileAfterFinish = true;
          auto* batch = message.Body<scan::FoundBatch>();
          // A null batch sets only the flag, while an empty one also counts as a send.
          if (batch == nullptr || batch->empty()) emptySend = true;
          if (batch == nullptr) return 0;
          ++sends;
          for (const scan::FoundFile& file : batch->Files()) {
            files.emplace_back(*file.category, file.record.Path);
            // The file is already stored, so the first call gets 1.
            if (onFile) onFile(*file.category, file.record.Path, files.size());
          }
        } else if (message.id == scan::WM_ENUM_FINISH) {
          ++finishNotices;
          // The engine is already idle when the finish notice is handled.
          EXPECT_TRUE(scan::IsIdle());
        }
        return 0;
      });
}

ScanRun::~ScanRun() = default;

platform::TargetHandle ScanRun::Handle() const { return m_target->Handle(); }

void ScanRun::PumpOnce() { m_target->PumpWait(std::chrono::milliseconds(20)); }

void ScanRun::RunToEnd() {
  // On failure the assertion only returns from this function; the caller goes on.
  ASSERT_TRUE(engine::StartScan(Handle(), m_roots));
  // finishNotices is not reset, so each ScanRun serves one scan. onIdle also runs after the pump
  // that brought the notice.
  while (finishNotices == 0) {
    PumpOnce();
    if (onIdle) onIdle();
  }
  engine::WaitManagerThreads();
}

std::wstring Under(const std::wstring& root, std::wstring_view relative) {
  return root + platform::kPathSeparator + host_files::Native(relative);
}

// Ignores order but keeps duplicates, so a file reported twice shows up in a comparison.
std::multiset<std::wstring> PathsOf(
    const std::vector<std::pair<std::wstring, std::wstring>>& files) {
  std::multiset<std::wstring> out;
  for (const auto& f : files) out.insert(f.second);
  return out;
}

}  // namespace testing_manager
