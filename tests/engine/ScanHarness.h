#pragma once
// Test harness for the scan manager: fake drives on temporary folders, a message target on the
// test's thread that collects what the engine sends, and a copy of every log record.
#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ScanRoots.h"
#include "platform/Drives.h"
#include "platform/testing/QueueMessageTarget.h"

namespace testing_manager {

// Every log record's message, in arrival order. Installed once per process.
class RecordLog {
 public:
  static RecordLog& Instance();
  void Clear();
  std::vector<std::wstring> Records();
  // The records that contain `part`.
  std::vector<std::wstring> Matching(const std::wstring& part);
  void Add(const std::wstring& text);

 private:
  std::mutex m_lock;
  std::vector<std::wstring> m_records;
};

// A drive list made by the test. FileSystemName answers from a table and counts its calls.
class FakeDriveList : public platform::IDriveList {
 public:
  struct Entry {
    platform::Drive drive;
    std::wstring fileSystem;  // empty: the volume query fails with EIO
  };
  std::vector<Entry> entries;
  int volumeQueries = 0;
  // The volume query of this root throws std::runtime_error("volume query crashed").
  std::wstring throwFor;
  // Drives() throws std::runtime_error("drive list crashed").
  bool failListing = false;
  // What the two above throw instead, when set.
  std::exception_ptr failure;

  void Add(const std::wstring& root, platform::DriveType type, const std::wstring& fileSystem);

  std::vector<platform::Drive> Drives() override;
  std::wstring FileSystemName(const platform::Drive& drive) override;

 private:
  std::mutex m_lock;
};

// A temporary folder with files in it; removed at the end.
class TempTree {
 public:
  explicit TempTree(const std::string& label);
  ~TempTree();
  std::filesystem::path Root() const { return m_root; }
  std::wstring WideRoot() const { return m_root.wstring(); }
  // Creates the file (and its folders) with `size` bytes.
  void File(const std::string& relative, std::size_t size = 0);
  void Folder(const std::string& relative);

 private:
  std::filesystem::path m_root;
};

// Runs one scan against a queue target on the calling thread.
class ScanRun {
 public:
  // Called on the test's thread for each file, with the number of files seen so far.
  std::function<void(const std::wstring& category, const std::wstring& path, std::size_t n)>
      onFile;
  // Called between pumps while the scan runs; a test may pause, resume or stop here.
  std::function<void()> onIdle;

  std::vector<std::pair<std::wstring, std::wstring>> files;  // category, path
  int finishNotices = 0;
  bool fileAfterFinish = false;
  bool emptySend = false;  // a file-found send without a file
  std::size_t sends = 0;   // file-found sends

  // What the scan is given: a test hands its own drive list or roots, never the system's.
  explicit ScanRun(engine::ScanRoots roots);
  ~ScanRun();
  platform::TargetHandle Handle() const;
  // Starts the scan and pumps until the finish notice; then waits for the manager thread.
  void RunToEnd();
  // Pumps once (with a short wait).
  void PumpOnce();

 private:
  std::unique_ptr<platform::QueueMessageTarget> m_target;
  engine::ScanRoots m_roots;
};

// The path of `relative` (spelled with "/") below `root`, in the host's form: what the engine
// reports for it.
std::wstring Under(const std::wstring& root, std::wstring_view relative);

std::multiset<std::wstring> PathsOf(const std::vector<std::pair<std::wstring, std::wstring>>& f);

}  // namespace testing_manager
