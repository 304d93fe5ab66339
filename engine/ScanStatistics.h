#pragma once
// What one scan could not read and what it left out by rule, for whoever started it to tell the
// user (quorvex-scan's summary).
//
// Contract
//   - One object per scan, filled by that scan's drive workers, one thread per drive: every call
//     is thread-safe. Summary() may be read at any time; once the scan has ended it is final.
//   - AddUnreadableFolder(path): one more folder whose contents the scan could not read (or not
//     to its end). The summary keeps the count and the first kKeptPaths paths in byte order of
//     their text, so that the paths shown do not depend on which drive's thread came first.
//   - AddExcludedFolders(n): n more excluded folders that were present on a scanned drive.
//   - AddLeftOutMount(): one more mount that the scan reached and did not scan by rule (a drive
//     that is not fixed, a mount below a chosen folder that is no fixed drive, or any mount below
//     one when the scan keeps to each folder's own file system).
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

struct ScanSummary {
  std::uint64_t unreadableFolders = 0;
  std::vector<std::wstring> unreadablePaths;  // the first few, sorted
  std::uint64_t excludedFolders = 0;
  std::uint64_t leftOutMounts = 0;
};

class ScanStatistics {
 public:
  static constexpr std::size_t kKeptPaths = 10;

  void AddUnreadableFolder(const std::wstring& path);
  void AddExcludedFolders(std::uint64_t count);
  void AddLeftOutMount();
  ScanSummary Summary() const;

 private:
  mutable std::mutex m_lock;
  ScanSummary m_summary;
};

}  // namespace engine
