# Sourced by the scripts that run Windows programs under Wine (bash only):
#
#     source scripts/wine-prefix.bash
#     wine_prefix_start /path/to/fixture     # a private prefix; D: is the fixture, no Z:
#     ctest ...                               # every Windows program runs in that prefix
#     wine_prefix_stop                        # ends its wineserver and deletes it
#
# What we learnt about Wine 8 (Debian 12, 64-bit only), and what these functions do about it:
# - A new prefix takes 10 to 20 s to create (wineboot --init) and about 700 MB: Wine copies its
#   PE libraries into system32. A later program start costs 2 to 3 s while no wineserver runs, and
#   about 0.3 s while one runs, so one persistent server (wineserver -p) serves a whole test run.
# - The prefix must belong to the user and should not be guessable: it is made with mktemp -d
#   (mode 0700) under the dependency cache, never a fixed name in the shared /tmp.
# - Drives are the symbolic links in $WINEPREFIX/dosdevices: "c:" is drive_c, "z:" maps the whole
#   Unix root. Removing "z:" and linking "d:" to a folder gives the programs exactly C: and D:
#   (D: reported as a fixed drive). Wine reads the links when a server starts, so they are changed
#   while no server runs.
# - Console programs need no X server; DISPLAY is unset so nothing tries to reach one, unless
#   WINE_PREFIX_DISPLAY names the X server that window programs are to use.
#   WINEDEBUG=-all silences Wine's diagnostics (and the loader's hint about 32-bit Wine), and
#   WINEDLLOVERRIDES="mscoree,mshtml=" disables Mono and Gecko, whose install prompts would
#   otherwise stall the creation of the prefix.
# - Wine's own background processes (services.exe, winedevice.exe, ...) start with the first
#   program and inherit its standard output and error. Started from a test, they would hold the
#   test's output pipe open after it ends and ctest would wait for them: so they are started here
#   with /dev/null as their streams, and the persistent server keeps them for the whole run.

wine_loader() {
  if [ -x /usr/lib/wine/wine64 ]; then echo /usr/lib/wine/wine64; else command -v wine64 || command -v wine; fi
}
wine_server() {
  if [ -x /usr/lib/wine/wineserver ]; then echo /usr/lib/wine/wineserver; else command -v wineserver; fi
}

# wine_prefix_start FIXTURE [PARENT]: makes and starts a private prefix under PARENT (default: the
# Windows dependency cache's root) with D: on FIXTURE; sets WINE_PREFIX_BOOT_SECONDS.
wine_prefix_start() {
  local fixture=$1
  local parent=${2:-${QUORVEX_WINDOWS_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvex-windows-deps}}
  [ -d "$fixture" ] || { echo "wine_prefix_start: no folder $fixture" >&2; return 1; }
  mkdir -p -m 0700 "$parent"
  WINEPREFIX=$(mktemp -d "$parent/wineprefix.XXXXXX")
  export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # Window programs need the X server from the start: Wine's desktop process (explorer.exe),
  # started with the prefix, owns the desktop window of every later window, and one started
  # without a display leaves them none ("invalid window handle").
  if [ -n "${WINE_PREFIX_DISPLAY:-}" ]; then
    export DISPLAY=$WINE_PREFIX_DISPLAY
  else
    unset DISPLAY
  fi
  unset WAYLAND_DISPLAY
  local loader server started
  loader=$(wine_loader) server=$(wine_server)
  started=$(date +%s.%N)
  "$loader" wineboot --init </dev/null >/dev/null 2>&1
  "$server" -w   # the links below change while no server runs
  WINE_PREFIX_BOOT_SECONDS=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
  rm -f "$WINEPREFIX/dosdevices/z:"
  ln -sfn "$(cd "$fixture" && pwd)" "$WINEPREFIX/dosdevices/d:"
  "$server" -p </dev/null >/dev/null 2>&1
  "$loader" wineboot </dev/null >/dev/null 2>&1
}

wine_prefix_stop() {
  [ -n "${WINEPREFIX:-}" ] || return 0
  "$(wine_server)" -k 2>/dev/null || true
  "$(wine_server)" -w 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  unset WINEPREFIX
}
