#!/usr/bin/env bash
# Benchmarks the headless scanner (build/quorvex-scan) against find, bfs and fd on generated
# trees. Trees go under $QUORVEX_BENCH_DATA (default /work/bench-data, else /tmp), never in the
# repository.
#   1. 5,000 folders x 200 files, 2% matching: quorvex-scan --root vs find, bfs, fd -j1.
#   2. 1,000 folders x 200 files, all matching: matches per second through the synchronous
#      message path (200,000 files / median).
#   3. Peak memory per stored match: /usr/bin/time -v with --lists (every path kept) on tree 2
#      against a run on an empty folder.
set -euo pipefail
cd "$(dirname "$0")/.."
SCAN=${QUORVEX_SCAN:-build/quorvex-scan}
DATA=${QUORVEX_BENCH_DATA:-/work/bench-data}
mkdir -p "$DATA" 2>/dev/null || DATA=/tmp/quorvex-bench-data
mkdir -p "$DATA"
RUNS=${QUORVEX_BENCH_RUNS:-5}
FD=$(command -v fdfind || command -v fd)

[ -x "$SCAN" ] || { echo "build $SCAN first (cmake --build build --target quorvex-scan)"; exit 1; }

MIXED="$DATA/mixed-5000x200"
ALL="$DATA/all-1000x200"
bench/make-scan-tree.pl "$MIXED" 5000 200 2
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

echo "== counts (must agree)"
echo "quorvex-scan: $("$SCAN" --root "$MIXED" --json | grep -A2 '"total"' | grep count)"
echo "find:         $(find "$MIXED" -type f \( "${find_expr[@]}" \) | wc -l)"

echo "== 1. mixed tree, 2% matching"
hyperfine -N --warmup 1 --runs "$RUNS" --export-json "$DATA/mixed.json" \
  -n quorvex-scan "$(q "$SCAN" --root "$MIXED")" \
  -n find "$(q find "$MIXED" -type f \( "${find_expr[@]}" \))" \
  -n bfs "$(q bfs "$MIXED" -type f \( "${find_expr[@]}" \))" \
  -n fd-j1 "$(q "$FD" -j1 -u -t f "${fd_args[@]}" . "$MIXED")"

echo "== 2. every file matching (200,000)"
hyperfine -N --warmup 1 --runs "$RUNS" --export-json "$DATA/all.json" \
  -n quorvex-scan "$(q "$SCAN" --root "$ALL")" \
  -n find "$(q find "$ALL" -type f \( "${find_expr[@]}" \))"
median=$(perl -MJSON::PP -e 'local $/; my $j = decode_json(<STDIN>); print $j->{results}[0]{median}' < "$DATA/all.json")
perl -e "printf \"matches per second: %.0f (median %.3f s)\\n\", 200000 / $median, $median"

echo "== 3. peak memory per stored match"
empty=$(mktemp -d)
lists=$(mktemp -d)
base=$(/usr/bin/time -v "$SCAN" --root "$empty" --lists "$lists" 2>&1 >/dev/null | awk '/Maximum resident/ {print $6}')
full=$(/usr/bin/time -v "$SCAN" --root "$ALL" --lists "$lists" 2>&1 >/dev/null | awk '/Maximum resident/ {print $6}')
perl -e "printf \"peak RSS: empty %d KB, 200,000 matches %d KB: %.0f bytes per match\\n\", $base, $full, ($full - $base) * 1024 / 200000"
rm -rf "$empty" "$lists"
