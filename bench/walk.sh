#!/usr/bin/env bash
# Times the directory walk against find and bfs with the same patterns, in one hyperfine run,
# warm cache. Usage: bench/walk.sh [TREE] [BUILD]   (TREE from bench/make-tree.sh)
# Also prints system-call counts of one walk (strace -c -f). The floor is the bare walk
# (bfs TREE -false: every folder read, nothing tested, nothing printed).
# find and bfs run twice: in the user's locale (as a user would type the command; with a UTF-8
# locale their case-insensitive name tests go through multibyte matching) and with LC_ALL=C
# (byte-wise matching, their fastest form).
# WALK_BENCH_BASE=OTHER-BUILD/walk-bench adds that binary to the same run (walk-base), for a
# before/after comparison.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=${1:-/work/bench-data/engine-walk}
build=${2:-build}
bench=$build/walk-bench
[ -x "$bench" ] || cmake --build "$build" --target walk-bench

# The four categories' patterns, as find/bfs name tests.
exts=(doc docx xls xlsx ppt pptx pdf odf rtf pst ost qbb qdb
      jpg jpeg png bmp gif psd tiff
      mp3 wav wma aac mpa m4a aiff aif aifc
      avi 3gp flv mkv mov mp4 mpg wmv m4v)
expr=""
for e in "${exts[@]}"; do expr+="${expr:+ -o }-iname '*.$e'"; done
expr="\\( $expr \\) -type f"

echo "matches: walk-bench $("$bench" "$tree"), find $(eval find "$tree" "$expr" | wc -l), bfs $(eval bfs "$tree" "$expr" 2>/dev/null | wc -l)"
base=()
[ -n "${WALK_BENCH_BASE:-}" ] && base=(-n walk-base "$WALK_BENCH_BASE $tree")
hyperfine --warmup 3 --runs ${RUNS:-15} --export-json "${JSON:-/tmp/quorvex-walk-bench.json}" \
  -n walk-bench "$bench $tree" "${base[@]}" \
  -n bare-walk "bfs $tree -false" \
  -n find "find $tree $expr > /dev/null" \
  -n bfs "bfs $tree $expr > /dev/null" \
  -n find-C "LC_ALL=C find $tree $expr > /dev/null" \
  -n bfs-C "LC_ALL=C bfs $tree $expr > /dev/null"

python3 - "${JSON:-/tmp/quorvex-walk-bench.json}" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
med = {k: v["median"] for k, v in r.items()}
for k, v in med.items(): print(f"median {k}: {v*1000:.1f} ms")
for peer in ("walk-base", "bare-walk", "find", "bfs", "find-C", "bfs-C"):
    if peer not in med: continue
    print(f"ratio walk-bench/{peer}: {med['walk-bench']/med[peer]:.3f}")
PY

if command -v strace >/dev/null; then
  echo "== system calls of one walk"
  strace -c -f -o /tmp/quorvex-walk-strace.txt "$bench" "$tree" >/dev/null
  grep -E 'calls|getdents64|newfstatat|fstatat|openat|statx|close|total' /tmp/quorvex-walk-strace.txt
fi
