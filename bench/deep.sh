#!/usr/bin/env bash
# The walk's cost in depth: quorvex-scan --root on a chain of 500 nested folders and on one of
# 2,000 (one matching file per level), in one hyperfine run. A walk linear in depth takes about
# 4 times as long on the longer chain. Folder names are one letter; the deepest path (some
# 4,000 bytes) is near PATH_MAX, which the walk does not depend on (it opens folders by handle).
# QUORVEX_BENCH_ULIMIT=N runs every command under `ulimit -n N` (a low limit of open handles).
# QUORVEX_SCAN_BASE=OTHER-BUILD/quorvex-scan adds that binary, for a before/after comparison.
set -euo pipefail
cd "$(dirname "$0")/.."
SCAN=${QUORVEX_SCAN:-build/quorvex-scan}
BASE=${QUORVEX_SCAN_BASE:-}
DATA=${QUORVEX_BENCH_DATA:-/work/bench-data}
RUNS=${QUORVEX_BENCH_RUNS:-10}
mkdir -p "$DATA"

chain() {  # chain DIR LEVELS
  [ -e "$1/.chain-$2" ] && return 0
  rm -rf "$1"
  mkdir -p "$1"
  # chdir relative to the current folder, one level at a time (a shell's cd grows slow with depth)
  perl -e 'chdir $ARGV[0] or die; for (1 .. $ARGV[1]) { open(my $f, ">", "a.mp3") or die; close $f;
           mkdir "d" or die; chdir "d" or die }' "$1" "$2"
  : > "$1/.chain-$2"
}
chain "$DATA/c500" 500
chain "$DATA/c2000" 2000

echo "load: $(uptime)"
echo "found: 500 -> $("$SCAN" --root "$DATA/c500" --json | grep -A2 '"total"' | grep count)," \
     "2000 -> $("$SCAN" --root "$DATA/c2000" --json | grep -A2 '"total"' | grep count)"
cmds=(-n scan-500 "$SCAN --root $DATA/c500" -n scan-2000 "$SCAN --root $DATA/c2000")
[ -n "$BASE" ] && cmds+=(-n base-500 "$BASE --root $DATA/c500" -n base-2000 "$BASE --root $DATA/c2000")
(
  # The limit is inherited by every command hyperfine starts.
  [ -n "${QUORVEX_BENCH_ULIMIT:-}" ] && ulimit -n "$QUORVEX_BENCH_ULIMIT"
  hyperfine -N --warmup 1 --runs "$RUNS" --export-json "$DATA/deep.json" "${cmds[@]}"
)
python3 - "$DATA/deep.json" <<'PY'
import json, sys
m = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
for p in ("scan", "base"):
    if f"{p}-500" in m:
        print(f"{p}: 500 levels {m[p+'-500']*1000:.1f} ms, 2000 levels {m[p+'-2000']*1000:.1f} ms, ratio {m[p+'-2000']/m[p+'-500']:.2f}")
PY
