#!/usr/bin/env bash
# Benchmarks the headless scanner (build/quorvex-scan) against find, bfs and fd on generated
# trees. Trees go under $QUORVEX_BENCH_DATA (default /work/bench-data, else /tmp), never in the
# repository.
#   1. 5,000 folders x 200 files, 4% matching: quorvex-scan --root vs the bare walk
#      (bfs TREE -false: reads every folder, tests nothing, prints nothing), find, bfs, fd -j1.
#   2. 1,000 folders x 200 files, all matching: matches per second through the synchronous
#      message path (200,000 files / median), against the stat floor (bfs reading every file's
#      size and time and printing nothing: what any scanner that reports size and time pays).
#   3. The same with `stress-ng --cpu 2` running: the share of the quiet speed that is kept.
#   4. Peak memory per stored match: /usr/bin/time -v with --lists (every path kept) on tree 2
#      against a run on an empty folder.
# QUORVEX_SCAN_BASE=OTHER-BUILD/quorvex-scan adds that binary to every run, for a before/after
# comparison under the same conditions.
set -euo pipefail
cd "$(dirname "$0")/.."
SCAN=${QUORVEX_SCAN:-build/quorvex-scan}
BASE=${QUORVEX_SCAN_BASE:-}
DATA=${QUORVEX_BENCH_DATA:-/work/bench-data}
mkdir -p "$DATA" 2>/dev/null || DATA=/tmp/quorvex-bench-data
mkdir -p "$DATA"
RUNS=${QUORVEX_BENCH_RUNS:-5}
FD=$(command -v fdfind || command -v fd)

[ -x "$SCAN" ] || { echo "build $SCAN first (cmake --build build --target quorvex-scan)"; exit 1; }

MIXED="$DATA/mixed-5000x200-4"
ALL="$DATA/all-1000x200"
bench/make-scan-tree.pl "$MIXED" 5000 200 4
bench/make-scan-tree.pl "$ALL" 1000 200 100

# The scanner's patterns, for the peers.
exts=(doc docx xls xlsx ppt pptx pdf odf rtf pst ost qbb qdb jpg jpeg png bmp gif psd tiff
      mp3 wav wma aac mpa m4a aiff aif aifc avi 3gp flv mkv mov mp4 mpg wmv m4v)
find_expr=()
fd_args=()
for e in "${exts[@]}"; do
  [ ${#find_expr[@]} -gt 0 ] && find_expr+=(-o)
  find_expr+=(-iname "*.$e")
  fd_args+=(-e "$e")
done
q() { printf '%q ' "$@"; }
scanners() {  # hyperfine arguments for the scanner (and the base build) on folder $1
  printf '%s\0' -n quorvex-scan "$(q "$SCAN" --root "$1")"
  [ -n "$BASE" ] && printf '%s\0' -n base "$(q "$BASE" --root "$1")"
  return 0
}
median() {  # median of command $2 in hyperfine JSON $1
  python3 -c 'import json,sys; print([r["median"] for r in json.load(open(sys.argv[1]))["results"] if r["command"]==sys.argv[2]][0])' "$1" "$2"
}

echo "load: $(uptime)"
echo "== counts (must agree)"
echo "quorvex-scan: $("$SCAN" --root "$MIXED" --json | grep -A2 '"total"' | grep count)"
echo "find:         $(find "$MIXED" -type f \( "${find_expr[@]}" \) | wc -l)"

echo "== 1. mixed tree, 4% matching"
mapfile -d '' cmds < <(scanners "$MIXED")
hyperfine -N --warmup 1 --runs "$RUNS" --export-json "$DATA/mixed.json" "${cmds[@]}" \
  -n bare-walk "$(q bfs "$MIXED" -false)" \
  -n find "$(q find "$MIXED" -type f \( "${find_expr[@]}" \))" \
  -n bfs "$(q bfs "$MIXED" -type f \( "${find_expr[@]}" \))" \
  -n fd-j1 "$(q "$FD" -j1 -u -t f "${fd_args[@]}" . "$MIXED")"
floor=$(median "$DATA/mixed.json" bare-walk)
for s in quorvex-scan ${BASE:+base}; do
  perl -e "printf \"%s / bare walk: %.2f\\n\", '$s', $(median "$DATA/mixed.json" $s) / $floor"
done

echo "== 2. every file matching (200,000)"
mapfile -d '' cmds < <(scanners "$ALL")
hyperfine -N --warmup 1 --runs "$RUNS" --export-json "$DATA/all.json" "${cmds[@]}" \
  -n find "$(q find "$ALL" -type f \( "${find_expr[@]}" \))" \
  -n stat-floor "$(q bfs "$ALL" -type f -size +1000000G)"
for s in quorvex-scan ${BASE:+base} stat-floor; do
  perl -e "printf \"%s: matches per second: %.0f (median %.3f s)\\n\", '$s', 200000 / $(median "$DATA/all.json" $s), $(median "$DATA/all.json" $s)"
done

echo "== 3. every file matching, with stress-ng --cpu 2 running"
stress-ng --cpu 2 --quiet &
stress=$!
trap 'kill $stress 2>/dev/null || true' EXIT
sleep 1
echo "load: $(uptime)"
hyperfine -N --warmup 1 --runs "$RUNS" --export-json "$DATA/all-loaded.json" "${cmds[@]}"
kill $stress; wait $stress 2>/dev/null || true
trap - EXIT
for s in quorvex-scan ${BASE:+base}; do
  perl -e "printf \"%s loaded: %.0f matches/s, share of the quiet speed kept: %.2f\\n\", '$s', 200000 / $(median "$DATA/all-loaded.json" $s), $(median "$DATA/all.json" $s) / $(median "$DATA/all-loaded.json" $s)"
done

echo "== 4. peak memory per stored match"
empty=$(mktemp -d)
lists=$(mktemp -d)
base=$(/usr/bin/time -v "$SCAN" --root "$empty" --lists "$lists" 2>&1 >/dev/null | awk '/Maximum resident/ {print $6}')
full=$(/usr/bin/time -v "$SCAN" --root "$ALL" --lists "$lists" 2>&1 >/dev/null | awk '/Maximum resident/ {print $6}')
perl -e "printf \"peak RSS: empty %d KB, 200,000 matches %d KB: %.0f bytes per match\\n\", $base, $full, ($full - $base) * 1024 / 200000"
rm -rf "$empty" "$lists"
