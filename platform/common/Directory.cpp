/*
 * Counts attribute calls and folder opens in process-wide atomics that stay still until a test
 * turns counting on; with counting off, each call costs one relaxed load.
 */
#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/common/EntryStats.h"
#include "platform/testing/DirectoryProbe.h"

namespace platform {

namespace {
std::atomic<bool> g_countStats{false};
std::atomic<std::uint64_t> g_stats{0};
std::atomic<std::uint64_t> g_opens{0};
std::function<void(std::string_view)> g_hook;  // set while no thread but the test's runs
}  // namespace

void entry_stats::Count(std::string_view name) {
  if (!g_countStats.load(std::memory_order_relaxed)) return;
  // The hook runs before the count goes up, so a total read inside it leaves out the call in
  // progress.
  if (g_hook) g_hook(name);
  g_stats.fetch_add(1, std::memory_order_relaxed);
}

void entry_stats::CountOpen() {
  if (g_countStats.load(std::memory_order_relaxed)) g_opens.fetch_add(1, std::memory_order_relaxed);
}

namespace testing {
void CountEntryStats(bool on) {
  // Both totals go back to zero when counting is turned off too, so read them before that.
  g_stats.store(0, std::memory_order_relaxed);
  g_opens.store(0, std::memory_order_relaxed);
  g_countStats.store(on, std::memory_order_relaxed);
}
std::uint64_t EntryStats() { return g_stats.load(std::memory_order_relaxed); }
std::uint64_t FolderOpens() { return g_opens.load(std::memory_order_relaxed); }
void OnEntryStat(std::function<void(std::string_view)> hook) { g_hook = std::move(hook); }
}  // namespace testing

}  // namespace platform
