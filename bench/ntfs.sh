#!/usr/bin/env bash
# bench/ntfs.sh [FILES...]
#
# For each FILES (default: 100000 400000): makes an NTFS image of that many files (mkntfs, then
# build/ntfs-fill: 50 files per folder, MATCH_PERCENT of them in a scan category), mounts it read-only with
# ntfs-3g, and compares in one hyperfine run:
#   quorvex-scan --root MNT  the headless scanner on the mount (it reads the file table)
#   bare-walk          bfs MNT -false: every folder of the mount read, nothing else (the floor)
#   mft-scan --mft     the NTFS enumerator alone
#   mft-scan --simple  the directory-walk enumerator over the FUSE mount
#   find               on the mount
#   ntfsls -R -l       on the image (the NTFS tools' own recursive listing)
# then two copies of the image mounted at once and scanned together (quorvex-scan --root A --root B:
# two NTFS drives whose library calls take turns), then the maximum resident size of the NTFS
# enumerator (/usr/bin/time -v) and the memory its tables held per directory and per matching
# file.
#
# Environment: MATCH_PERCENT (default 10), BENCH_DIR (default /work/bench-data; images are kept
# there and reused), BUILD (default build), RUNS (default 10), BASE (another build's
# quorvex-scan, added to every run for a before/after comparison). Needs root (FUSE mount).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
dir=${BENCH_DIR:-/work/bench-data}
runs=${RUNS:-10}
percent=${MATCH_PERCENT:-10}
base=${BASE:-}
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(100000 400000)
PATH=$PATH:/usr/sbin:/sbin

cmake --build "$build" --target mft-scan ntfs-fill quorvex-scan >/dev/null
mkdir -p "$dir"

for n in "${sizes[@]}"; do
  tag=$n; [ "$percent" != 10 ] && tag=$n-$percent
  image=$dir/ntfs-$tag.img
  mnt=$dir/mnt-$tag
  image2=$dir/ntfs-$tag-copy.img
  mnt2=$dir/mnt-$tag-copy
  if [ ! -f "$image" ]; then
    bytes=$(( n * 3072 )); [ $bytes -lt 268435456 ] && bytes=268435456
    truncate -s "$bytes" "$image.tmp"
    mkntfs -F -Q -q "$image.tmp" 2>/dev/null
    echo "filling $image: $("$build"/ntfs-fill "$image.tmp" "$n" "$(( n / 50 ))" "$percent")"
    mv "$image.tmp" "$image"
  fi
  [ -f "$image2" ] || cp --sparse=always "$image" "$image2"
  mkdir -p "$mnt" "$mnt2"
  mountpoint -q "$mnt" || ntfs-3g -o ro "$image" "$mnt"
  mountpoint -q "$mnt2" || ntfs-3g -o ro "$image2" "$mnt2"
  trap 'fusermount -u "$mnt" 2>/dev/null || true; fusermount -u "$mnt2" 2>/dev/null || true' EXIT

  echo "== $n files, $percent % matching; load: $(uptime)"
  "$build"/mft-scan --mft "$image" "$mnt" | tail -2
  extra=()
  [ -n "$base" ] && extra=(-n base "$base --root $mnt")
  hyperfine -N --warmup 2 --runs "$runs" --export-json "$dir/ntfs-$tag.json" \
    -n quorvex-scan "$build/quorvex-scan --root $mnt" "${extra[@]}" \
    -n bare-walk "bfs $mnt -false" \
    -n mft "$build/mft-scan --mft $image $mnt" \
    -n simple "$build/mft-scan --simple $mnt" \
    -n find "find $mnt" \
    -n ntfsls "ntfsls -f -R -l $image"
  python3 - "$dir/ntfs-$tag.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
m = r["mft"]["median"]
for k in r:
    print(f"  median {k:12s} {r[k]['median']*1000:9.1f} ms   {r[k]['median']/m:6.2f} x mft")
for k in ("quorvex-scan", "base"):
    if k in r:
        print(f"  bare walk / {k}: {r['bare-walk']['median']/r[k]['median']:.2f}")
PY
  echo "== two NTFS drives at once"
  extra=()
  [ -n "$base" ] && extra=(-n base-two "$base --root $mnt --root $mnt2")
  hyperfine -N --warmup 1 --runs "$runs" --export-json "$dir/ntfs-$tag-two.json" \
    -n one "$build/quorvex-scan --root $mnt" \
    -n two "$build/quorvex-scan --root $mnt --root $mnt2" "${extra[@]}"
  python3 - "$dir/ntfs-$tag-two.json" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
print(f"  two drives / one drive: {r['two']/r['one']:.2f} (2.00 would be no overlap at all)")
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
  fusermount -u "$mnt2"
  trap - EXIT
done
