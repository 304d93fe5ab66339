#!/usr/bin/env bash
# bench/windows-ntfs.sh [FILES]
#
# Under Wine: quorvex-scan.exe on an NTFS drive read through its file table, against the same
# drive walked (--walk), in one hyperfine run, with the medians and their ratio.
#
# The volume is an NTFS image of FILES files (default 200000; mkntfs, then build/ntfs-fill: 50
# files per folder, MATCH_PERCENT of them in a scan category), attached read-only to a loop device
# and mounted from it with ntfs-3g; a private Wine prefix gives it the drive letter N: with a
# device link to the loop device ($WINEPREFIX/dosdevices/n: -> the mount, n:: -> /dev/loopN), so
# that "\\.\N:" can be read raw. Before the timing, both ways must find the same files.
#
# Other scripts may source this file and call bench_windows_ntfs FILES (bench/windows.sh does
# the walk's figures; this is the file table's).
#
# Environment: MATCH_PERCENT (default 10), BENCH_DIR (default /work/bench-data; images are kept
# there and reused), BUILD (default build, for ntfs-fill), BUILD_WINDOWS (default build-windows),
# RUNS (default 10). Needs root (loop devices, mounts), hyperfine, mkntfs, ntfs-3g.

bench_windows_ntfs() (
  set -euo pipefail
  local n=${1:-200000}
  cd "$(dirname "${BASH_SOURCE[0]}")/.."
  local build=${BUILD:-build} win=${BUILD_WINDOWS:-build-windows} dir=${BENCH_DIR:-/work/bench-data}
  local runs=${RUNS:-10} percent=${MATCH_PERCENT:-10}
  PATH=$PATH:/usr/sbin:/sbin
  local exe=$win/quorvex-scan.exe
  [ -x "$exe" ] || { echo "bench_windows_ntfs: no $exe (cmake --build --preset windows)" >&2; return 1; }
  cmake --build "$build" --target ntfs-fill >/dev/null
  mkdir -p "$dir"
  local tag=$n; [ "$percent" != 10 ] && tag=$n-$percent
  local image=$dir/ntfs-$tag.img
  if [ ! -f "$image" ]; then
    local bytes=$(( n * 3072 )); [ $bytes -lt 268435456 ] && bytes=268435456
    truncate -s "$bytes" "$image.tmp"
    mkntfs -F -Q -q "$image.tmp" 2>/dev/null
    echo "filling $image: $("$build"/ntfs-fill "$image.tmp" "$n" "$(( n / 50 ))" "$percent")"
    mv "$image.tmp" "$image"
  fi

  source scripts/wine-prefix.bash
  QUORVEX_WINDOWS_DEPS=${QUORVEX_WINDOWS_DEPS:-$(bash scripts/windows-deps)}
  local work
  work=$(mktemp -d "${QUORVEX_WINDOWS_DEPS%/*}/bench-windows-ntfs.XXXXXX")
  local loop="" mnt=$work/n
  # Unmounted (tried again while the driver is still busy after Wine ends) and detached however
  # the run ends; the folder is removed without crossing into a mount.
  trap 'wine_prefix_stop
        for i in $(seq 1 60); do mountpoint -q "'"$mnt"'" || break; fusermount -u "'"$mnt"'" 2>/dev/null || sleep 1; done
        mountpoint -q "'"$mnt"'" && umount -l "'"$mnt"'"
        [ -n "$loop" ] && losetup -d "$loop"
        rm -rf --one-file-system "'"$work"'"' EXIT
  loop=$(losetup -f --show -r "$image")
  mkdir -p "$mnt" "$work/empty"
  ntfs-3g -o ro "$loop" "$mnt"
  wine_prefix_start "$work/empty" "${QUORVEX_WINDOWS_DEPS%/*}"
  local server loader
  server=$(wine_server) loader=$(wine_loader)
  "$server" -k; "$server" -w
  ln -sfn "$mnt" "$WINEPREFIX/dosdevices/n:"
  ln -sfn "$loop" "$WINEPREFIX/dosdevices/n::"
  "$server" -p </dev/null >/dev/null 2>&1
  "$loader" wineboot </dev/null >/dev/null 2>&1

  local table walk
  table=$("$loader" "$exe" --root 'N:\' --json | python3 -c 'import json,sys; print(json.load(sys.stdin)["total"])')
  walk=$("$loader" "$exe" --root 'N:\' --walk --json | python3 -c 'import json,sys; print(json.load(sys.stdin)["total"])')
  echo "== $n files, $percent % matching; table: $table; walk: $walk; load: $(uptime)"
  [ "$table" = "$walk" ] || { echo "bench_windows_ntfs: the table and the walk disagree" >&2; return 1; }

  hyperfine -N --warmup 2 --runs "$runs" --export-json "$dir/windows-ntfs-$tag.json" \
    -n table "$loader $exe --root N:\\\\" \
    -n walk "$loader $exe --root N:\\\\ --walk"
  python3 - "$dir/windows-ntfs-$tag.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
t, w = r["table"]["median"], r["walk"]["median"]
print(f"  median table {t*1000:9.1f} ms")
print(f"  median walk  {w*1000:9.1f} ms")
print(f"  the table read is {w/t:.1f}x faster than the walk of the same drive (goal: 5x)")
PY
)

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  bench_windows_ntfs "$@"
fi
