#!/usr/bin/env bash
# The window program under a real X server (Xvfb + openbox), on 1,000 folders x 200 files that all
# match (200,000 files), with the headless scanner on the same tree in the same run:
#   1. matches per second through the window: 200,000 / (finish notice - Start), from the
#      debug log's time stamps; the window's event-loop turns per second during the scan (state
#      samples of the end-to-end build's 20 Hz observer: below 20/s the loop was held up);
#   2. responsiveness: from a click on Pause to the record "The user Paused scanning.", 20 times;
#   3. a file found before a quiet stretch: one matching file walked first, then 100,000 files
#      that match nothing; from the record "The user Start scanning." to the labels showing it
#      (state sampled every 2 ms), against the time to the finish notice;
#   4. resident size after the scan, per stored match, against quorvex-scan --lists;
#   5. the same at 2,000 folders x 1,000 files (2,000,000 matches): matches per second, resident
#      bytes per match, and the time from Close after the scan to the program's end.
#   Section 1 also times Close after each scan (result dialog closed, then Close) to the end of
#   the program.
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

rss=()
ms() { perl -MTime::Local -ne 'if (/^(\d+)-(\d+)-(\d+) (\d+):(\d+):(\d+)\.(\d+) .*/) { print timelocal($6,$5,$4,$3,$2-1,$1)*1000+$7, "\n" }'; }
stamp_of() { tr -d '\r' < "$1" | grep -B1 -x "$2" | grep -v -x "$2" | grep -v '^--' | sed -n "${3:-1}p" | ms; }

# One run of the window: starts it, clicks Start, waits for the finish. Sets RUN_* variables.
run_window() {
  local tmp="$work/run$1" out
  mkdir -p "$tmp/Quorvex" && chmod 700 "$tmp/Quorvex"
  out="$tmp/out"
  # Each line the window prints gets the time it was read (ms since the epoch) in front.
  QUORVEX_E2E_OBSERVE_MS="${OBSERVE:-50}" QUORVEX_E2E_ROOTS="${ROOTS:-$ALL}" QUORVEX_E2E_INSTANCE="bench-$$" TMPDIR="$tmp" "$E2E" /debug 2>/dev/null \
    > >(perl -MTime::HiRes=time -ne '$| = 1; printf "%d %s", time * 1000, $_' > "$out") &
  RUN_PID=$!
  local win=""
  for _ in $(seq 400); do win=$(xdotool search --onlyvisible --pid $RUN_PID 2>/dev/null | head -1) && [ -n "$win" ] && break; sleep 0.05; done
  eval "$(xdotool getwindowgeometry --shell "$win")"
  RUN_WIN=$win RUN_X=$X RUN_Y=$Y RUN_OUT=$out RUN_LOG="$tmp/Quorvex/quorvex-e2e.log"
  [ "${2:-}" = noclick ] || xdotool mousemove $((X + 61)) $((Y + 495)) click 1
}
wait_finish() {
  for _ in $(seq 6000); do grep -q '^[0-9]* finish ' "$RUN_OUT" && return 0; sleep 0.02; done
  echo "no finish" >&2; return 1
}
# The resident size once the scan's list files are written (this build says so on standard
# output; one that writes them before its finish notice does not, and is waited for 3 s).
settled_rss() {
  for _ in $(seq 150); do grep -q '^[0-9]* lists written' "$RUN_OUT" && break; sleep 0.02; done
  awk '/VmRSS/ {print $2}' /proc/$RUN_PID/status
}
# Closes the result dialog (when one is open), then the main window; RUN_CLOSE_MS is the time from
# that Close to the program's end.
end_window() {
  xdotool key Escape; sleep 0.3
  local t0 t1
  if kill -0 "$RUN_PID" 2>/dev/null; then
    xdotool windowactivate --sync "$RUN_WIN" 2>/dev/null || true
    t0=$(date +%s%3N)
    xdotool key Escape
  else
    t0=$(date +%s%3N)  # the first Escape met the main window: it has closed already
  fi
  wait "$RUN_PID" || true
  t1=$(date +%s%3N)
  RUN_CLOSE_MS=$((t1 - t0))
}
# QUORVEX_BENCH_SECTIONS picks sections, "45" for example (5 needs 4); all by default.
SECTIONS=${QUORVEX_BENCH_SECTIONS:-12345}
want() { [[ $SECTIONS == *$1* ]]; }
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

if want 1; then
echo "== 1. matches per second through the window, loop turns per second"
rates=(); turns=(); closes=()
for i in $(seq "$RUNS"); do
  run_window "$i"
  wait_finish
  rss+=("$(settled_rss)")
  start=$(stamp_of "$RUN_LOG" "The user Start scanning.")
  finish=$(stamp_of "$RUN_LOG" "EnumFinish message received.")
  samples=$(awk -v a="$start" -v b="$finish" '$2 == "state" && $1 >= a && $1 <= b' "$RUN_OUT" | wc -l)
  rates+=("$(perl -e "printf '%.0f', 200000 / (($finish - $start) / 1000)")")
  turns+=("$(perl -e "printf '%.1f', $samples / (($finish - $start) / 1000)")")
  end_window
  closes+=("$RUN_CLOSE_MS")
done
echo "window: matches/s ${rates[*]} -> median $(median "${rates[@]}")"
echo "window: Close after the scan -> program ended, ms ${closes[*]} -> median $(median "${closes[@]}")"
echo "window: state changes seen per second (20 Hz observer) ${turns[*]} -> median $(median "${turns[@]}")"

# The window keeps every record it is sent; quorvex-scan --lists keeps every path and writes the
# lists, the nearest headless peer of that.
mkdir -p "$work/lists"
hyperfine -N --warmup 1 --runs "$RUNS" --export-json "$work/scan.json" -n quorvex-scan "$SCAN --root $ALL" \
  -n quorvex-scan-lists "$SCAN --root $ALL --lists $work/lists" >/dev/null
for k in 0 1; do
  m=$(perl -MJSON::PP -e "local \$/; print decode_json(<STDIN>)->{results}[$k]{median}" < "$work/scan.json")
  perl -e "printf \"%s: matches/s median %.0f (%.3f s); window / this %.3f\\n\", ('quorvex-scan', 'quorvex-scan --lists')[$k], 200000 / $m, $m, $(median "${rates[@]}") / (200000 / $m)"
done
fi

if want 2; then
echo "== 2. click on Pause -> \"The user Paused scanning.\""
lat=()
# Twenty pauses, each in a running scan: when a scan ends first, its result dialog is closed and
# the next scan started.
run_window p
scans=1 k=0 tries=0
while [ "$k" -lt 20 ] && [ "$tries" -lt 60 ]; do
  tries=$((tries + 1))
  sleep 0.05
  if [ "$(grep -c '^[0-9]* finish ' "$RUN_OUT")" -ge "$scans" ]; then
    for _ in $(seq 500); do [ "$(grep -c '^[0-9]* no dialog' "$RUN_OUT")" -ge "$scans" ] && break
      xdotool key Escape; sleep 0.1; done
    xdotool mousemove $((RUN_X + 61)) $((RUN_Y + 495)) click 1
    scans=$((scans + 1))
    sleep 0.2
    continue
  fi
  t0=$(date +%s%3N)
  xdotool mousemove $((RUN_X + 61)) $((RUN_Y + 495)) click 1
  seen=0
  for _ in $(seq 300); do
    [ "$(tr -d '\r' < "$RUN_LOG" | grep -c -x 'The user Paused scanning.')" -gt "$k" ] && { seen=1; break; }
    sleep 0.01
  done
  [ "$seen" = 1 ] || continue  # the click met the end of a scan
  k=$((k + 1))
  t1=$(stamp_of "$RUN_LOG" "The user Paused scanning." $k)
  lat+=($((t1 - t0)))
  sleep 0.1
  xdotool click 1  # resume
done
worst=$(printf '%s\n' "${lat[@]}" | sort -n | tail -1)
echo "pause latency ms (${#lat[@]} pauses over $scans scans): ${lat[*]} -> median $(median "${lat[@]}"), worst $worst"
wait_finish || true
end_window
fi

if want 3; then
echo "== 3. a file found before a quiet stretch"
QUIET="$DATA/quiet-100000"
if [ ! -e "$QUIET/.made" ]; then
  rm -rf "$QUIET"; mkdir -p "$QUIET/rest"
  for d in $(seq 0 99); do
    mkdir -p "$QUIET/rest/d$d"
    (cd "$QUIET/rest/d$d" && seq -f 'n%g.txt' 1 1000 | xargs touch)
  done
  # The walk takes a folder's entries in the order the file system lists them: name the one
  # matching file so that it comes before the folder of the rest.
  for i in $(seq 0 200); do
    touch "$QUIET/first$i.doc"
    [ "$(ls -U "$QUIET" | grep -m1 -x -e "first$i.doc" -e rest)" = "first$i.doc" ] && break
    rm "$QUIET/first$i.doc"
  done
  touch "$QUIET/.made"
fi
# Warm, the whole walk takes about as long as the budget; cold (page cache dropped, as root) the
# stretch after the file is long, and the file must not wait for its end.
for mode in warm cold; do
  [ "$mode" = cold ] && ! [ -w /proc/sys/vm/drop_caches ] && { echo "cold: needs root"; continue; }
  shown=(); ended=()
  for i in $(seq "$RUNS"); do
    [ "$mode" = cold ] && { sync; echo 3 > /proc/sys/vm/drop_caches; }
    ROOTS="$QUIET" OBSERVE=2 run_window "q$mode$i"
    wait_finish
    start=$(stamp_of "$RUN_LOG" "The user Start scanning.")
    label=$(awk '$2 == "state" && $0 ~ /\|1\|[^|]*$/ {print $1; exit}' "$RUN_OUT")
    finish=$(stamp_of "$RUN_LOG" "EnumFinish message received.")
    shown+=($((label - start))); ended+=($((finish - start)))
    end_window
  done
  echo "quiet stretch, $mode: Start -> labels show the file, ms: ${shown[*]} -> median $(median "${shown[@]}"); Start -> finish: ${ended[*]} -> median $(median "${ended[@]}")"
done
fi

if want 4; then
echo "== 4. resident size after the scan"
# The window's resident size at the end of each scan of section 1, or of scans made here.
if [ ${#rss[@]} -eq 0 ]; then
  for i in $(seq "$RUNS"); do
    run_window "m$i"
    wait_finish
    rss+=("$(settled_rss)")
    end_window
  done
fi
empty=$(mktemp -d -p "$work")
base=$(/usr/bin/time -v "$SCAN" --root "$empty" --lists "$work" 2>&1 >/dev/null | awk '/Maximum resident/ {print $6}')
full=$(/usr/bin/time -v "$SCAN" --root "$ALL" --lists "$work" 2>&1 >/dev/null | awk '/Maximum resident/ {print $6}')
run_window e noclick; sleep 1
idle=$(awk '/VmRSS/ {print $2}' /proc/$RUN_PID/status)
xdotool windowactivate --sync "$RUN_WIN" key Escape; wait "$RUN_PID" || true
echo "window: RSS before the scan ${idle} kB, after $(median "${rss[@]}") kB -> $(( ($(median "${rss[@]}") - idle) * 1024 / 200000 )) bytes per match"
echo "quorvex-scan --lists: ${base} kB empty, ${full} kB -> $(( (full - base) * 1024 / 200000 )) bytes per match"
fi

if want 5; then
echo "== 5. 2,000,000 matching files"
BIG="$DATA/all-2000x1000"
bench/make-scan-tree.pl "$BIG" 2000 1000 100
BIG_RUNS=${QUORVEX_BENCH_BIG_RUNS:-3}
rates=(); rss=(); closes=()
for i in $(seq "$BIG_RUNS"); do
  ROOTS="$BIG" run_window "big$i"
  wait_finish
  rss+=("$(settled_rss)")
  start=$(stamp_of "$RUN_LOG" "The user Start scanning.")
  finish=$(stamp_of "$RUN_LOG" "EnumFinish message received.")
  rates+=("$(perl -e "printf '%.0f', 2000000 / (($finish - $start) / 1000)")")
  end_window
  closes+=("$RUN_CLOSE_MS")
done
echo "window, 2,000,000: matches/s ${rates[*]} -> median $(median "${rates[@]}")"
echo "window, 2,000,000: RSS after the scan ${rss[*]} kB -> $(( ($(median "${rss[@]}") - idle) * 1024 / 2000000 )) bytes per match (idle ${idle} kB)"
echo "window, 2,000,000: Close after the scan -> program ended, ms ${closes[*]} -> median $(median "${closes[@]}")"
hyperfine -N --warmup 1 --runs "$BIG_RUNS" --export-json "$work/big.json" -n quorvex-scan "$SCAN --root $BIG" >/dev/null
m=$(perl -MJSON::PP -e "local \$/; print decode_json(<STDIN>)->{results}[0]{median}" < "$work/big.json")
perl -e "printf \"quorvex-scan, 2,000,000: matches/s median %.0f (%.3f s); window / this %.3f\\n\", 2000000 / $m, $m, $(median "${rates[@]}") / (2000000 / $m)"
full=$(/usr/bin/time -v "$SCAN" --root "$BIG" --lists "$work" 2>&1 >/dev/null | awk '/Maximum resident/ {print $6}')
echo "quorvex-scan --lists, 2,000,000: ${base} kB empty, ${full} kB -> $(( (full - base) * 1024 / 2000000 )) bytes per match"
fi
