#include <atomic>
#include <cstdint>

#include "platform/common/EntryStats.h"
#include "platform/testing/DirectoryProbe.h"

namespace platform {

namespace {
std::atomic<bool> g_countStats{false};
std::atomic<std::uint64_t> g_stats{0};
std::atomic<std::uint64_t> g_opens{0};
}  // namespace

void entry_stats::Count() {
  if (g_countStats.load(std::memory_order_relaxed)) g_stats.fetch_add(1, std::memory_order_relaxed);
}

void entry_stats::CountOpen() {
  if (g_countStats.load(std::memory_order_relaxed)) g_opens.fetch_add(1, std::memory_order_relaxed);
}

namespace testing {
void CountEntryStats(bool on) {
  g_stats.store(0, std::memory_order_relaxed);
  g_opens.store(0, std::memory_order_relaxed);
  g_countStats.store(on, std::memory_order_relaxed);
}
std::uint64_t EntryStats() { return g_stats.load(std::memory_order_relaxed); }
std::uint64_t FolderOpens() { return g_opens.load(std::memory_order_relaxed); }
}  // namespace testing

}  // namespace platform
