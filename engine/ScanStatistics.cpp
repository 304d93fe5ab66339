#include "engine/ScanStatistics.h"

#include <algorithm>

namespace engine {

void ScanStatistics::AddUnreadableFolder(const std::wstring& path) {
  std::lock_guard lock(m_lock);
  ++m_summary.unreadableFolders;
  auto& kept = m_summary.unreadablePaths;
  const auto at = std::lower_bound(kept.begin(), kept.end(), path);
  // With ten paths kept, one sorting after them all is only counted.
  if (at == kept.end() && kept.size() >= kKeptPaths) return;
  kept.insert(at, path);
  if (kept.size() > kKeptPaths) kept.pop_back();
}

void ScanStatistics::AddExcludedFolders(std::uint64_t count) {
  std::lock_guard lock(m_lock);
  m_summary.excludedFolders += count;
}

void ScanStatistics::AddLeftOutMount() {
  std::lock_guard lock(m_lock);
  ++m_summary.leftOutMounts;
}

ScanSummary ScanStatistics::Summary() const {
  std::lock_guard lock(m_lock);
  return m_summary;
}

}  // namespace engine
