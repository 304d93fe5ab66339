#!/usr/bin/env bash
# bench/cold.sh: the first scan after a restart, when nothing of the tree is in memory.
#   1. What the disk gives: bench/cold-depth reads the tree's folders (open + getdents) and the
#      size and time of every 10th file, cold, with 1 and with 16 requests at once.
#   2. Cold: quorvex-scan --root against the bare walk (bfs TREE -false), fd -u . and gdu -n -p
#      on a tree of 3,000 folders x 80 files, 10 % matching, and on 1,230 folders x 244 files, all
#      matching; the page cache is dropped before every run. Then the same held to two cores
#      (taskset -c 0,1).
#   3. Warm, the 10 % tree: quorvex-scan and walk-bench against the bare walk and gdu.
#   4. The NTFS bench image of 100,000 files (made as bench/ntfs.sh makes it): quorvex-scan reading
#      its file table from the device, cold, against the bare walk of its mount and fd.
# Environment: QUORVEX_BENCH_DATA (default /work/bench-data), BUILD (default build), RUNS
# (default 5), QUORVEX_SCAN_BASE (another build's quorvex-scan, added to every run; with
# WALK_BENCH_BASE its walk-bench too). Needs root (drop_caches, FUSE mount).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
data=${QUORVEX_BENCH_DATA:-/work/bench-data}
runs=${RUNS:-5}
base=${QUORVEX_SCAN_BASE:-}
walkBase=${WALK_BENCH_BASE:-}
scan=$build/quorvex-scan
fd=$(command -v fdfind || command -v fd)
PATH=$PATH:/usr/sbin:/sbin

[ "$(id -u)" -eq 0 ] || { echo "run as root: the page cache is dropped before every run" >&2; exit 1; }
[ -x "$scan" ] || cmake --build "$build" --target quorvex-scan walk-bench
g++ -O2 -std=c++20 bench/cold-depth.cpp -o "$build/cold-depth" -luring -pthread

tree=$data/cold-3000x80-10
all=$data/all-1230x244
mkdir -p "$data"
bench/make-scan-tree.pl "$tree" 3000 80 10
bench/make-scan-tree.pl "$all" 1230 244 100
gdu=$(command -v gdu || true)
[ -n "$gdu" ] || { echo "gdu missing: apt-get install -y gdu" >&2; exit 1; }

medians() { python3 bench/ratios.py "$1"; }  # medians and ratios of hyperfine JSON $1

echo "== the disk: 1 and 16 requests at once, cold (load: $(uptime))"
"$build/cold-depth" "$tree" 1 16 1 16 1 16

echo "== cold: page cache dropped before every run"
# The programs take turns, run by run, rather than one after the other as hyperfine runs them: the
# time a cold read takes drifts (a virtual disk's host has a cache of its own), and a drift must
# not fall on one program only.
cold() {
  python3 - "$runs" "$@" <<'PY'
import statistics, subprocess, sys, time
runs, pairs = int(sys.argv[1]), sys.argv[2:]
names, commands = pairs[0::2], pairs[1::2]
times = {n: [] for n in names}
for r in range(runs):
    for i in range(len(names)):
        k = (i + r) % len(names)  # a different program goes first in each round
        subprocess.run("sync; echo 3 > /proc/sys/vm/drop_caches", shell=True, check=True)
        start = time.perf_counter()
        subprocess.run(commands[k], shell=True, check=True, stdout=subprocess.DEVNULL)
        times[names[k]].append(time.perf_counter() - start)
med = {n: statistics.median(t) for n, t in times.items()}
for n in names:
    print(f"median {n}: {med[n]*1000:.1f} ms   (runs: {', '.join(f'{t*1000:.0f}' for t in times[n])})")
scanners = [n for n in ("quorvex-scan", "base") if n in med]
for s in scanners:
    for n in names:
        if n not in scanners: print(f"ratio {s}/{n}: {med[s]/med[n]:.3f}")
if "base" in med: print(f"ratio quorvex-scan/base: {med['quorvex-scan']/med['base']:.3f}")
PY
}
coldTree() {  # $1: the tree; $2: a prefix for every command (taskset), may be empty
  local t=$1 pin=$2 extra=()
  [ -n "$base" ] && extra=(base "$pin $base --root $t")
  cold quorvex-scan "$pin $scan --root $t" "${extra[@]}" bare-walk "$pin bfs $t -false" \
    fd "$pin $fd -u . $t" gdu "$pin $gdu -n -p $t"
}
for cores in all two; do
  pin=
  [ $cores = two ] && pin="taskset -c 0,1"
  echo "-- $tree, 10 % matching, $cores cores"
  coldTree "$tree" "$pin"
  echo "-- $all, all matching, $cores cores"
  coldTree "$all" "$pin"
done

echo "== warm"
extra=()
[ -n "$base" ] && extra+=(-n base "$base --root $tree")
[ -n "$walkBase" ] && extra+=(-n walk-bench-base "$walkBase $tree")
hyperfine -N --warmup 3 --runs $((runs * 3)) --export-json /tmp/quorvex-warm.json \
  -n quorvex-scan "$scan --root $tree" "${extra[@]}" \
  -n walk-bench "$build/walk-bench $tree" \
  -n bare-walk "bfs $tree -false" \
  -n gdu "$gdu -n -p $tree"
medians /tmp/quorvex-warm.json

image=$data/ntfs-100000.img
if [ ! -f "$image" ] && command -v mkntfs >/dev/null; then
  # As bench/ntfs.sh makes it: 100,000 files, 50 a folder, 10 % matching.
  cmake --build "$build" --target ntfs-fill >/dev/null
  truncate -s 307200000 "$image.tmp"
  mkntfs -F -Q -q "$image.tmp" 2>/dev/null
  echo "filling $image: $("$build"/ntfs-fill "$image.tmp" 100000 2000 10)"
  mv "$image.tmp" "$image"
fi
if [ -f "$image" ]; then
  mnt=$data/mnt-cold
  mkdir -p "$mnt"
  mountpoint -q "$mnt" || ntfs-3g -o ro "$image" "$mnt"
  trap 'fusermount -u "$mnt" 2>/dev/null || true' EXIT
  echo "== NTFS image, cold"
  extra=()
  [ -n "$base" ] && extra=(base "$base --root $mnt")
  cold quorvex-scan "$scan --root $mnt" "${extra[@]}" bare-walk "bfs $mnt -false" fd "$fd -u . $mnt"
else
  echo "== NTFS image: mkntfs missing; skipped"
fi
