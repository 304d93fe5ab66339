#!/usr/bin/env bash
# Benchmarks the headless scanner (build/quorvex-scan) against find, bfs and fd on generated
# trees. Trees go under $QUORVEX_BENCH_DATA (default /work/bench-data, else /tmp), never in the
# repository.
#   1. 5,000 folders x 200 files, 4% matching: quorvex-scan --root vs the bare walk
#      (bfs TREE -false: reads every folder, tests nothing, prints nothing), find, bfs, fd -j1.
#      gdu (-n -p: reads every file's size, on every core) is the peer that does the same reads.
#   2. 1,230 folders x 244 files, all matching (300,120 files): matches per second through the
#      synchronous message path, against the stat floor (bfs reading every file's size and time
#      and printing nothing: what any scanner that reports size and time pays) and gdu.
#   3. The same with `stress-ng --cpu N` running (N = QUORVEX_BENCH_STRESS, default the number of
#      processors): the share of the quiet speed that is kept.
#   4. Trees 1 and 2 again with every program held to two cores (taskset -c 0,1).
#   5. Peak memory per stored match: /usr/bin/time -v with --lists (every path kept) on tree 2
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
ALL="$DATA/all-1230x244"
ALL_FILES=300120
bench/make-scan-tree.pl "$MIXED" 5000 200 4
bench/make-scan-tree.pl "$ALL" 1230 244 100
GDU=$(command -v gdu || true)
[ -n "$GDU" ] || { echo "gdu missing: apt-get install -y gdu"; exit 1; }
PIN=()  # a prefix for every command: taskset for the two-core runs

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
  printf '%s\0' -n quorvex-scan "$(q "${PIN[@]}" "$SCAN" --root "$1")"
  [ -n "$BASE" ] && printf '%s\0' -n base "$(q "${PIN[@]}" "$BASE" --root "$1")"
  return 0
}
ratios() { python3 bench/ratios.py "$1"; }  # medians and ratios of hyperfine JSON $1
median() {  # median of command $2 in hyperfine JSON $1
  python3 -c 'import json,sys; print([r["median"] for r in json.load(open(sys.argv[1]))["results"] if r["command"]==sys.argv[2]][0])' "$1" "$2"
}

echo "load: $(uptime)"
echo "== counts (must agree)"
echo "quorvex-scan: $("$SCAN" --root "$MIXED" --json | grep -A2 '"total"' | grep count)"
echo "find:         $(find "$MIXED" -type f \( "${find_expr[@]}" \) | wc -l)"

mixed() {  # section 1 on the prefix PIN; $1 names the JSON
  mapfile -d '' cmds < <(scanners "$MIXED")
  hyperfine -N --warmup 1 --runs "$RUNS" --export-json "$DATA/$1.json" "${cmds[@]}" \
    -n bare-walk "$(q "${PIN[@]}" bfs "$MIXED" -false)" \
    -n gdu "$(q "${PIN[@]}" "$GDU" -n -p "$MIXED")" \
    -n find "$(q "${PIN[@]}" find "$MIXED" -type f \( "${find_expr[@]}" \))" \
    -n bfs "$(q "${PIN[@]}" bfs "$MIXED" -type f \( "${find_expr[@]}" \))" \
    -n fd-j1 "$(q "${PIN[@]}" "$FD" -j1 -u -t f "${fd_args[@]}" . "$MIXED")"
  ratios "$DATA/$1.json"
}
all() {  # section 2 on the prefix PIN; $1 names the JSON
  mapfile -d '' cmds < <(scanners "$ALL")
  hyperfine -N --warmup 1 --runs "$RUNS" --export-json "$DATA/$1.json" "${cmds[@]}" \
    -n gdu "$(q "${PIN[@]}" "$GDU" -n -p "$ALL")" \
    -n find "$(q "${PIN[@]}" find "$ALL" -type f \( "${find_expr[@]}" \))" \
    -n stat-floor "$(q "${PIN[@]}" bfs "$ALL" -type f -size +1000000G)"
  ratios "$DATA/$1.json"
  for s in quorvex-scan ${BASE:+base} stat-floor gdu; do
    perl -e "printf \"%s: matches per second: %.0f (median %.3f s)\\n\", '$s', $ALL_FILES / $(median "$DATA/$1.json" $s), $(median "$DATA/$1.json" $s)"
  done
}

echo "== 1. mixed tree, 4% matching"
mixed mixed

echo "== 2. every file matching ($ALL_FILES)"
all all

STRESS=${QUORVEX_BENCH_STRESS:-$(nproc)}
echo "== 3. every file matching, with stress-ng --cpu $STRESS running"
mapfile -d '' cmds < <(scanners "$ALL")
stress-ng --cpu "$STRESS" --quiet &
stress=$!
trap 'kill $stress 2>/dev/null || true' EXIT
sleep 1
echo "load: $(uptime)"
hyperfine -N --warmup 1 --runs "$RUNS" --export-json "$DATA/all-loaded.json" "${cmds[@]}" \
  -n gdu "$(q "$GDU" -n -p "$ALL")"
kill $stress; wait $stress 2>/dev/null || true
trap - EXIT
ratios "$DATA/all-loaded.json"
for s in quorvex-scan ${BASE:+base} gdu; do
  perl -e "printf \"%s loaded: %.0f matches/s, share of the quiet speed kept: %.2f\\n\", '$s', $ALL_FILES / $(median "$DATA/all-loaded.json" $s), $(median "$DATA/all.json" $s) / $(median "$DATA/all-loaded.json" $s)"
done

echo "== 4. two cores (taskset -c 0,1)"
PIN=(taskset -c 0,1)
echo "-- mixed tree, 4% matching"
mixed mixed-2cores
echo "-- every file matching"
all all-2cores
PIN=()

echo "== 5. peak memory per stored match"
empty=$(mktemp -d)
lists=$(mktemp -d)
base=$(/usr/bin/time -v "$SCAN" --root "$empty" --lists "$lists" 2>&1 >/dev/null | awk '/Maximum resident/ {print $6}')
full=$(/usr/bin/time -v "$SCAN" --root "$ALL" --lists "$lists" 2>&1 >/dev/null | awk '/Maximum resident/ {print $6}')
perl -e "printf \"peak RSS: empty %d KB, $ALL_FILES matches %d KB: %.0f bytes per match\\n\", $base, $full, ($full - $base) * 1024 / $ALL_FILES"
rm -rf "$empty" "$lists"
