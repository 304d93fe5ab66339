#!/usr/bin/env bash
# The window program under a real X server (Xvfb + openbox), on 1,000 folders x 200 files that all
# match (200,000 files), with the headless scanner on the same tree in the same run:
#   1. matches per second through the window: 200,000 / (finish notice - Start), from the
#      debug log's time stamps; the window's event-loop turns per second during the scan (state
#      samples of the end-to-end build's 20 Hz observer: below 20/s the loop was held up);
#   2. responsiveness: from a click on Pause to the record "The user Paused scanning.";
#   3. resident size after the scan, per stored match, against quorvex-scan --lists.
# Uses build/quorvex-e2e (the window program with the test seams: it scans the folders given).
set -euo pipefail
cd "$(dirname "$0")/.."
E2E=${QUORVEX_E2E:-build/quorvex-e2e}
SCAN=${QUORVEX_SCAN:-build/quorvex-scan}
DATA=${QUORVEX_BENCH_DATA:-/work/bench-data}
RUNS=${QUORVEX_BENCH_RUNS:-5}
mkdir -p "$DATA" 2>/dev/null || DATA=/tmp/quorvex-bench-data
mkdir -p "$DATA"
[ -x "$E2E" ] && [ -x "$SCAN" ] || { echo "build $E2E and $SCAN first"; exit 1; }
ALL="$DATA/all-1000x200"
bench/make-scan-tree.pl "$ALL" 1000 200 100

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")" NO_AT_BRIDGE=1 GDK_BACKEND=x11
openbox --sm-disable >/dev/null 2>&1 &
for _ in $(seq 200); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.05; done

ms() { perl -MTime::Local -ne 'if (/^(\d+)-(\d+)-(\d+) (\d+):(\d+):(\d+)\.(\d+) .*/) { print timelocal($6,$5,$4,$3,$2-1,$1)*1000+$7, "\n" }'; }
stamp_of() { tr -d '\r' < "$1" | grep -B1 -x "$2" | grep -v -x "$2" | grep -v '^--' | sed -n "${3:-1}p" | ms; }

# One run of the window: starts it, clicks Start, waits for the finish. Sets RUN_* variables.
run_window() {
  local tmp="$work/run$1" out
  mkdir -p "$tmp/Quorvex" && chmod 700 "$tmp/Quorvex"
  out="$tmp/out"
  QUORVEX_E2E_ROOTS="$ALL" QUORVEX_E2E_INSTANCE="bench-$$" TMPDIR="$tmp" "$E2E" /debug >"$out" 2>/dev/null &
  RUN_PID=$!
  local win=""
  for _ in $(seq 400); do win=$(xdotool search --onlyvisible --pid $RUN_PID 2>/dev/null | head -1) && [ -n "$win" ] && break; sleep 0.05; done
  eval "$(xdotool getwindowgeometry --shell "$win")"
  RUN_WIN=$win RUN_X=$X RUN_Y=$Y RUN_OUT=$out RUN_LOG="$tmp/Quorvex/quorvex-e2e.log"
  [ "${2:-}" = noclick ] || xdotool mousemove $((X + 61)) $((Y + 495)) click 1
}
wait_finish() {
  for _ in $(seq 6000); do grep -q '^finish ' "$RUN_OUT" && return 0; sleep 0.02; done
  echo "no finish" >&2; return 1
}
end_window() {
  xdotool key Escape; sleep 0.3
  xdotool windowactivate --sync "$RUN_WIN" key Escape
  wait "$RUN_PID" || true
}

echo "== 1. matches per second through the window, loop turns per second"
rates=(); turns=(); rss=()
for i in $(seq "$RUNS"); do
  run_window "$i"
  wait_finish
  rss+=("$(awk '/VmRSS/ {print $2}' /proc/$RUN_PID/status)")
  start=$(stamp_of "$RUN_LOG" "The user Start scanning.")
  finish=$(stamp_of "$RUN_LOG" "EnumFinish message received.")
  samples=$(grep -c '^state ' "$RUN_OUT")
  rates+=("$(perl -e "printf '%.0f', 200000 / (($finish - $start) / 1000)")")
  turns+=("$(perl -e "printf '%.1f', $samples / (($finish - $start) / 1000)")")
  end_window
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "window: matches/s ${rates[*]} -> median $(median "${rates[@]}")"
echo "window: state changes seen per second (20 Hz observer) ${turns[*]} -> median $(median "${turns[@]}")"

hyperfine -N --warmup 1 --runs "$RUNS" --export-json "$work/scan.json" -n quorvex-scan "$SCAN --root $ALL" >/dev/null
m=$(perl -MJSON::PP -e 'local $/; print decode_json(<STDIN>)->{results}[0]{median}' < "$work/scan.json")
perl -e "printf \"quorvex-scan: matches/s median %.0f (%.3f s)\\n\", 200000 / $m, $m"

echo "== 2. click on Pause -> \"The user Paused scanning.\""
lat=()
run_window p
for k in 1 2 3 4 5; do
  sleep 0.2
  t0=$(date +%s%3N)
  xdotool mousemove $((RUN_X + 61)) $((RUN_Y + 495)) click 1
  for _ in $(seq 500); do [ "$(tr -d '\r' < "$RUN_LOG" | grep -c -x 'The user Paused scanning.')" -ge $k ] && break; sleep 0.01; done
  t1=$(stamp_of "$RUN_LOG" "The user Paused scanning." $k)
  lat+=($((t1 - t0)))
  xdotool click 1  # resume
done
echo "pause latency ms: ${lat[*]} -> median $(median "${lat[@]}")"
wait_finish || true
end_window

echo "== 3. resident size after the scan"
empty=$(mktemp -d -p "$work")
base=$(/usr/bin/time -v "$SCAN" --root "$empty" --lists "$work" 2>&1 >/dev/null | awk '/Maximum resident/ {print $6}')
full=$(/usr/bin/time -v "$SCAN" --root "$ALL" --lists "$work" 2>&1 >/dev/null | awk '/Maximum resident/ {print $6}')
run_window e noclick; sleep 1
idle=$(awk '/VmRSS/ {print $2}' /proc/$RUN_PID/status)
xdotool windowactivate --sync "$RUN_WIN" key Escape; wait "$RUN_PID" || true
echo "window: RSS before the scan ${idle} kB, after $(median "${rss[@]}") kB -> $(( ($(median "${rss[@]}") - idle) * 1024 / 200000 )) bytes per match"
echo "quorvex-scan --lists: ${base} kB empty, ${full} kB -> $(( (full - base) * 1024 / 200000 )) bytes per match"
