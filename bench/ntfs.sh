#!/usr/bin/env bash
# bench/ntfs.sh [FILES...]
#
# For each FILES (default: 100000 400000): makes an NTFS image of that many files (mkntfs, then
# build/ntfs-fill: 50 files per folder, MATCH_PERCENT of them in a scan category), mounts it read-only with
# ntfs-3g, and compares in one hyperfine run:
#   mft-scan --mft     the NTFS enumerator (file table, then attributes of the matches on the mount)
#   mft-scan --simple  the directory-walk enumerator over the FUSE mount
#   find               on the mount
#   ntfsls -R -l       on the image (the NTFS tools' own recursive listing)
# then measures the maximum resident size of the NTFS enumerator (/usr/bin/time -v) and prints
# the memory its tables held per directory and per matching file.
#
# Environment: MATCH_PERCENT (default 10), BENCH_DIR (default /work/bench-data; images are kept there and reused), BUILD
# (default build), RUNS (default 10). Needs root (FUSE mount) and a build of mft-scan and ntfs-fill.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
dir=${BENCH_DIR:-/work/bench-data}
runs=${RUNS:-10}
percent=${MATCH_PERCENT:-10}
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(100000 400000)
PATH=$PATH:/usr/sbin:/sbin

cmake --build "$build" --target mft-scan ntfs-fill >/dev/null
mkdir -p "$dir"

for n in "${sizes[@]}"; do
  tag=$n; [ "$percent" != 10 ] && tag=$n-$percent
  image=$dir/ntfs-$tag.img
  mnt=$dir/mnt-$tag
  if [ ! -f "$image" ]; then
    bytes=$(( n * 3072 )); [ $bytes -lt 268435456 ] && bytes=268435456
    truncate -s "$bytes" "$image.tmp"
    mkntfs -F -Q -q "$image.tmp" 2>/dev/null
    echo "filling $image: $("$build"/ntfs-fill "$image.tmp" "$n" "$(( n / 50 ))" "$percent")"
    mv "$image.tmp" "$image"
  fi
  mkdir -p "$mnt"
  mountpoint -q "$mnt" || ntfs-3g -o ro "$image" "$mnt"
  trap 'fusermount -u "$mnt" 2>/dev/null || true' EXIT

  echo "== $n files, $percent % matching"
  "$build"/mft-scan --mft "$image" "$mnt" | tail -2
  hyperfine -N --warmup 2 --runs "$runs" --export-json "$dir/ntfs-$tag.json" \
    -n mft "$build/mft-scan --mft $image $mnt" \
    -n simple "$build/mft-scan --simple $mnt" \
    -n find "find $mnt" \
    -n ntfsls "ntfsls -f -R -l $image"
  python3 - "$dir/ntfs-$tag.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
m = r["mft"]["median"]
for k in ("mft", "simple", "find", "ntfsls"):
    print(f"  median {k:7s} {r[k]['median']*1000:9.1f} ms   {r[k]['median']/m:6.2f} x mft")
PY
  /usr/bin/time -v "$build"/mft-scan --mft "$image" "$mnt" 2>"$dir/time-$tag.txt" >"$dir/scan-$tag.txt"
  rss=$(awk -F: '/Maximum resident/ {gsub(/ /, "", $2); print $2}' "$dir/time-$tag.txt")
  echo "  max RSS of mft-scan: $rss KiB"
  python3 - "$dir/scan-$tag.txt" <<'PY'
import re, sys
t = open(sys.argv[1]).read()
m = re.search(r"directories (\d+) \((\d+) bytes\), matching files gathered (\d+) \((\d+) bytes\)", t)
d, db, f, fb = map(int, m.groups())
print(f"  tables: {db/d:.1f} bytes per directory ({d} directories), {fb/f:.1f} bytes per matching file ({f} files)")
PY
  fusermount -u "$mnt"
  trap - EXIT
done
