#!/usr/bin/env bash
# The details window with many records, on a private Xvfb display: time from constructing the
# window to the list's first paint with rows, time of one header click (sort and repaint) per
# column, and the memory the window adds per record (the records are only read: the window keeps
# its type names per extension, beside them). Prints medians of RUNS runs.
#   bench/details.sh [RECORDS] [RUNS] [OTHER_TREE]   (default 1000000 records, 5 runs)
# With OTHER_TREE (another checkout of this program, such as a worktree of an older commit) that
# tree's demo is built too and measured in the same run, its runs taking turns with this tree's,
# so that both meet the same load on the machine; its figures are printed beside these.
set -euo pipefail
cd "$(dirname "$0")/.."
records=${1:-1000000}
runs=${2:-5}
other=${3:-}
trees=("$PWD")
if [[ -n "$other" ]]; then
  other=$(cd "$other" && pwd)
  trees+=("$other")
fi
for tree in "${trees[@]}"; do
  (cd "$tree" && cmake --preset default >/dev/null && cmake --build build --target quorvex-ui-demo -j2 >/dev/null)
done

# A display of our own, numbered by the server itself.
fifo=$(mktemp -u)
mkfifo "$fifo"
out=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -f "$fifo"; rm -rf "$out"' EXIT
read -r display <"$fifo"
export DISPLAY=":$display" GDK_BACKEND=x11 NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY

median() { sort -g | awk '{v[NR]=$1} END {if (NR % 2) print v[(NR+1)/2]; else printf "%.1f\n", (v[NR/2]+v[NR/2+1])/2}'; }

for i in $(seq "$runs"); do
  for t in "${!trees[@]}"; do
    mkdir -p "$out/$t"
    "${trees[$t]}/build/quorvex-ui-demo" details --records "$records" --bench >"$out/$t/run-$i.txt" || true
  done
done

# The figures of tree $1 (its number): one line each, in the order printed below.
figures() {
  local dir="$out/$1"
  cat "$dir"/run-*.txt | awk '$1=="painted" {printf "%.1f\n", $2}' | median
  for c in 3 0 1 2 4; do
    cat "$dir"/run-*.txt | awk -v c=$c '$1=="sort" && $2==c {printf "%.1f\n", $3}' | median
  done
  # Memory lines: "memory WHAT RSS PEAK" (KiB); resident once open, peak while sorting.
  for what in "open 3" "sorted 4"; do
    set -- $what
    for f in "$dir"/run-*.txt; do
      awk -v what="$1" -v col="$2" -v n="$records" \
        '$1=="memory" && $2=="records" {base=$3} $1=="memory" && $2==what {printf "%.1f\n", ($col-base)*1024/n}' "$f"
    done | median
  done
}

labels=("open (constructed to painted), ms" "sort by Size, ms" "sort by Name, ms" "sort by Path, ms"
        "sort by Type, ms" "sort by Date Modified, ms" "bytes per record once open" "bytes per record, peak sorting")
columns=()
for t in "${!trees[@]}"; do
  mapfile -t column < <(figures "$t")
  columns+=("$(printf '%s\n' "${column[@]}")")
done
echo "details window, $records records, median of $runs runs"
printf "  %-36s" ""
for tree in "${trees[@]}"; do printf " %14s" "$(git -C "$tree" rev-parse --short HEAD)"; done
echo
for row in "${!labels[@]}"; do
  printf "  %-36s" "${labels[$row]}:"
  for t in "${!trees[@]}"; do printf " %14s" "$(sed -n "$((row + 1))p" <<<"${columns[$t]}")"; done
  echo
done
