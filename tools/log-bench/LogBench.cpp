// What a log call costs: a call site below the threshold (it should be one comparison), a record
// held in memory before set-up, and a record formatted and written to the file with a flush per
// record. Writes its log under $TMPDIR/Quorvex-bench/.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "log/Log.h"
#include "log/Setup.h"

namespace {

void BM_BelowThreshold(benchmark::State& state) {
  const std::uint32_t saved = qlog::LogThreshold();
  qlog::LogThreshold() = qlog::kLevelError;
  std::int64_t i = 0;
  for (auto _ : state) {
    LOG_DEBUG(L"Working thread for drive " << i << L" started");
    benchmark::DoNotOptimize(++i);
  }
  qlog::LogThreshold() = saved;
}
BENCHMARK(BM_BelowThreshold);

// The same loop without a call site, for comparison.
void BM_EmptyLoop(benchmark::State& state) {
  std::int64_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(++i);
}
BENCHMARK(BM_EmptyLoop);

void BM_RecordToFile(benchmark::State& state) {
  const std::wstring root = L"/media/data";
  std::int64_t i = 0;
  for (auto _ : state) {
    LOG_DEBUG(L"Working thread for drive " << root << L" started, pass " << ++i);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordToFile)->Threads(1)->Threads(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qlog::ConfigureLog(L"%TEMP%/Quorvex-bench/", L"log-bench.log", 0x200000, 1, L"debug", true);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
