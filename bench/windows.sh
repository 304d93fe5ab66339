#!/usr/bin/env bash
# The Windows build under Wine, timed with hyperfine, warm cache, in one run per section, with a
# private Wine prefix (scripts/wine-prefix.bash) whose D: is the tree.
#
# Usage: bench/windows.sh
#   QUORVEX_SCAN_EXE       the Windows scanner (default build-windows/quorvex-scan.exe)
#   QUORVEX_SCAN           the Linux scanner, for reference (default build/quorvex-scan)
#   QUORVEX_SCAN_EXE_BASE  another Windows scanner to time in the same run (before/after)
#   QUORVEX_SCAN_BASE      another Linux scanner to time in the same run
#   QUORVEX_BENCH_DATA     where trees are made (default /work/bench-data, else /tmp), never in
#                          the repository
#   QUORVEX_BENCH_RUNS     runs per command (default 10)
# A base to compare with is built from its own worktree, outside the main clone, for example:
#   git worktree add --detach /tmp/base-walk main
#   (cd /tmp/base-walk && cmake --preset windows && cmake --build --preset windows --target quorvex-scan)
#   QUORVEX_SCAN_EXE_BASE=/tmp/base-walk/build-windows/quorvex-scan.exe bench/windows.sh
#
# Figures, by section (each section prints its own, named as here, then its ratios):
#   walk: the directory walk, on a tree of 1,000 folders x 200 files, every file matching
#     walk-exe        quorvex-scan.exe --root D:\ (D: is the tree)
#     walk-exe-base   the same, QUORVEX_SCAN_EXE_BASE
#     bare-walk-exe   bench/bare-walk.cpp: FindFirstFileExW (basic info, large fetch) over the same
#                     tree, sizes added up from the find data: the floor of any walk that reports
#                     sizes and times under Wine
#     linux-scan      quorvex-scan --root TREE, the Linux build on the same tree
#     linux-scan-base the same, QUORVEX_SCAN_BASE
#     ratios          walk-exe/bare-walk-exe (goal <= 1.2), walk-exe-base/bare-walk-exe,
#                     walk-exe/walk-exe-base, walk-exe/linux-scan
#     system calls    newfstatat and getdents64 of one run of walk-exe, walk-exe-base and
#                     bare-walk-exe (strace -c -f; Wine's server is not counted)
#   ntfs: the file table read raw through a drive's device link (bench/windows-ntfs.sh), when that
#     script is there; it prints its own figures.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
EXE=${QUORVEX_SCAN_EXE:-build-windows/quorvex-scan.exe}
EXE_BASE=${QUORVEX_SCAN_EXE_BASE:-}
SCAN=${QUORVEX_SCAN:-build/quorvex-scan}
SCAN_BASE=${QUORVEX_SCAN_BASE:-}
DATA=${QUORVEX_BENCH_DATA:-/work/bench-data}
mkdir -p "$DATA" 2>/dev/null || DATA=/tmp/quorvex-bench-data
mkdir -p "$DATA"
RUNS=${QUORVEX_BENCH_RUNS:-10}

for tool in hyperfine x86_64-w64-mingw32-g++; do
  command -v "$tool" >/dev/null || { echo "bench/windows.sh: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done
[ -f "$EXE" ] || { echo "build $EXE first (cmake --build --preset windows --target quorvex-scan)" >&2; exit 1; }
[ -x "$SCAN" ] || { echo "build $SCAN first (cmake --build --preset default --target quorvex-scan)" >&2; exit 1; }

work=$(mktemp -d /tmp/quorvex-windows-bench.XXXXXX)
source scripts/wine-prefix.bash
cleanup() {
  wine_prefix_stop
  rm -rf "$work"
}
trap cleanup EXIT

x86_64-w64-mingw32-g++ -O2 -std=c++17 -municode -static bench/bare-walk.cpp -o "$work/bare-walk.exe"
loader=$(wine_loader)

# Prints the median of each named command of a hyperfine JSON file, then the ratios given as
# "a/b" pairs (those whose both commands ran).
report() {
  python3 - "$@" <<'PY'
import json, sys
results = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
med = {k: v["median"] for k, v in results.items()}
for k, v in med.items():
    print(f"median {k}: {v * 1000:.0f} ms")
for pair in sys.argv[2:]:
    a, b = pair.split("/")
    if a in med and b in med:
        print(f"ratio {a}/{b}: {med[a] / med[b]:.2f}")
PY
}

# newfstatat and getdents64 of one run of a Windows program.
calls() {
  local name=$1
  shift
  command -v strace >/dev/null || return 0
  strace -c -f -o "$work/strace-$name.txt" "$loader" "$@" >/dev/null 2>&1 || true
  awk -v n="$name" '$NF == "newfstatat" || $NF == "getdents64" { print "calls " n " " $NF ": " $4 }' \
    "$work/strace-$name.txt"
}

section_walk() {
  local tree="$DATA/all-1000x200"
  bench/make-scan-tree.pl "$tree" 1000 200 100
  echo "== walk: $(find "$tree" -type f -name 'f*' | wc -l) files in $(find "$tree" -mindepth 2 -type d | wc -l) folders"
  wine_prefix_start "$tree"
  local exe="$work/quorvex-scan.exe" base="$work/quorvex-scan-base.exe"
  cp "$EXE" "$exe"
  [ -n "$EXE_BASE" ] && cp "$EXE_BASE" "$base"
  # The counts must agree before anything is timed.
  echo "walk-exe:      $("$loader" "$exe" --root 'D:\' | grep -E '^Total')"
  [ -n "$EXE_BASE" ] && echo "walk-exe-base: $("$loader" "$base" --root 'D:\' | grep -E '^Total')"
  echo "bare-walk-exe: $("$loader" "$work/bare-walk.exe" 'D:\')"
  echo "linux-scan:    $("$SCAN" --root "$tree" | grep -E '^Total')"
  local commands=(-n walk-exe "$loader $exe --root 'D:\\'")
  [ -n "$EXE_BASE" ] && commands+=(-n walk-exe-base "$loader $base --root 'D:\\'")
  commands+=(-n bare-walk-exe "$loader $work/bare-walk.exe 'D:\\'")
  commands+=(-n linux-scan "$SCAN --root $tree")
  [ -n "$SCAN_BASE" ] && commands+=(-n linux-scan-base "$SCAN_BASE --root $tree")
  hyperfine --warmup 2 --runs "$RUNS" --export-json "$work/walk.json" "${commands[@]}" >&2
  report "$work/walk.json" walk-exe/bare-walk-exe walk-exe-base/bare-walk-exe walk-exe/walk-exe-base \
    walk-exe/linux-scan linux-scan/linux-scan-base
  calls walk-exe "$exe" --root 'D:\'
  [ -n "$EXE_BASE" ] && calls walk-exe-base "$base" --root 'D:\'
  calls bare-walk-exe "$work/bare-walk.exe" 'D:\'
  wine_prefix_stop
}

section_ntfs() {
  [ -f bench/windows-ntfs.sh ] || return 0
  echo "== ntfs"
  bash bench/windows-ntfs.sh
}

section_walk
section_ntfs
cd "$repo"
