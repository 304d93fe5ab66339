#!/usr/bin/env bash
# bench/cold.sh: the first scan after a restart, when nothing of the tree is in memory.
#   1. What the disk gives: bench/cold-depth reads the tree's folders (open + getdents) and the
#      size and time of every 10th file, cold, with 1 and with 16 requests at once.
#   2. Cold: quorvex-scan --root against the bare walk (bfs TREE -false) and fd -u . on a tree of
#      2,000 folders x 100 files, 10 % matching; the page cache is dropped before every run.
#   3. Warm, same tree: quorvex-scan and walk-bench against the bare walk.
#   4. The NTFS bench image (bench/ntfs.sh makes it), when it is there: quorvex-scan reading its
#      file table from the device, cold, against the bare walk of its mount.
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
drop='sync; echo 3 > /proc/sys/vm/drop_caches'
PATH=$PATH:/usr/sbin:/sbin

[ "$(id -u)" -eq 0 ] || { echo "run as root: the page cache is dropped before every run" >&2; exit 1; }
[ -x "$scan" ] || cmake --build "$build" --target quorvex-scan walk-bench
g++ -O2 -std=c++20 bench/cold-depth.cpp -o "$build/cold-depth" -luring -pthread

tree=$data/cold-2000x100-10
mkdir -p "$data"
bench/make-scan-tree.pl "$tree" 2000 100 10

medians() {
  python3 - "$1" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
for k, v in r.items(): print(f"median {k}: {v*1000:.1f} ms")
s = r["quorvex-scan"]
for k, v in r.items():
    if k != "quorvex-scan": print(f"ratio quorvex-scan/{k}: {s/v:.3f}")
PY
}

echo "== the disk: 1 and 16 requests at once, cold (load: $(uptime))"
"$build/cold-depth" "$tree" 1 16 1 16 1 16

echo "== cold: page cache dropped before every run"
extra=()
[ -n "$base" ] && extra=(-n base "$base --root $tree")
hyperfine -N --prepare "sh -c '$drop'" --runs "$runs" --export-json /tmp/quorvex-cold.json \
  -n quorvex-scan "$scan --root $tree" "${extra[@]}" \
  -n bare-walk "bfs $tree -false" \
  -n fd "$fd -u . $tree"
medians /tmp/quorvex-cold.json

echo "== warm"
extra=()
[ -n "$base" ] && extra+=(-n base "$base --root $tree")
[ -n "$walkBase" ] && extra+=(-n walk-bench-base "$walkBase $tree")
hyperfine -N --warmup 3 --runs $((runs * 3)) --export-json /tmp/quorvex-warm.json \
  -n quorvex-scan "$scan --root $tree" "${extra[@]}" \
  -n walk-bench "$build/walk-bench $tree" \
  -n bare-walk "bfs $tree -false"
medians /tmp/quorvex-warm.json

image=$data/ntfs-100000.img
if [ -f "$image" ]; then
  mnt=$data/mnt-cold
  mkdir -p "$mnt"
  mountpoint -q "$mnt" || ntfs-3g -o ro "$image" "$mnt"
  trap 'fusermount -u "$mnt" 2>/dev/null || true' EXIT
  echo "== NTFS image, cold"
  extra=()
  [ -n "$base" ] && extra=(-n base "$base --root $mnt")
  hyperfine -N --prepare "sh -c '$drop'" --runs "$runs" --export-json /tmp/quorvex-cold-ntfs.json \
    -n quorvex-scan "$scan --root $mnt" "${extra[@]}" \
    -n bare-walk "bfs $mnt -false" \
    -n fd "$fd -u . $mnt"
  medians /tmp/quorvex-cold-ntfs.json
else
  echo "== NTFS image: $image not there (bench/ntfs.sh 100000 makes it); skipped"
fi
