#!/usr/bin/env bash
# The details window with many records, on a private Xvfb display: time from constructing the
# window to the list's first paint with rows, time of one header click (sort and repaint) per
# column, and the memory the window adds per record (the records are only read: the window keeps
# its type names per extension, beside them). Prints medians of RUNS runs.
#   bench/details.sh [RECORDS] [RUNS]      (default 1000000 records, 5 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
records=${1:-1000000}
runs=${2:-5}
cmake --preset default >/dev/null
cmake --build build --target quorvex-ui-demo -j2 >/dev/null

# A display of our own, numbered by the server itself.
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -f "$fifo"' EXIT
read -r display <"$fifo"
export DISPLAY=":$display" GDK_BACKEND=x11 NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY

median() { sort -g | awk '{v[NR]=$1} END {if (NR % 2) print v[(NR+1)/2]; else printf "%.1f\n", (v[NR/2]+v[NR/2+1])/2}'; }

out=$(mktemp -d)
for i in $(seq "$runs"); do
  ./build/quorvex-ui-demo details --records "$records" --bench >"$out/run-$i.txt" || true
done

# Memory lines: "memory WHAT RSS PEAK" (KiB).
per_record() {  # $1: open|sorted, $2: 3 (resident) or 4 (peak)
  for f in "$out"/run-*.txt; do
    awk -v what="$1" -v col="$2" -v n="$records" \
      '$1=="memory" && $2=="records" {base=$3} $1=="memory" && $2==what {printf "%.1f\n", ($col-base)*1024/n}' "$f"
  done | median
}

echo "details window, $records records, median of $runs runs"
printf "  open (constructed to painted): %s ms\n" "$(cat "$out"/run-*.txt | awk '$1=="painted" {print $2}' | median)"
names=(Name Path Type Size "Date Modified")
for c in 3 0 1 2 4; do
  printf "  sort by %-13s               %s ms\n" "${names[$c]}:" \
    "$(cat "$out"/run-*.txt | awk -v c=$c '$1=="sort" && $2==c {print $3}' | median)"
done
printf "  bytes per record:  %s once open, %s at peak while sorting\n" \
  "$(per_record open 3)" "$(per_record sorted 4)"
rm -rf "$out"
