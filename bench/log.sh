#!/usr/bin/env bash
# Builds and runs the log's benchmark in the default build folder. Extra arguments go to the
# benchmark (for example --benchmark_filter=BelowThreshold). Prints medians of 5 repetitions.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build build --target log-bench -j2
exec ./build/log-bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
