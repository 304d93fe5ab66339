# Sourced by scripts that show windows on a private X server (bash only), as the Linux window
# tests do: Xvfb at 1280x800x24 (or $X_SESSION_SCREEN, e.g. 2560x1600x24 for a scale of 2) with
# openbox as the window manager.
#
#     source scripts/x-session.bash
#     x_session_start            # sets DISPLAY (exported) for what follows
#     id=$(x_wait_window 'Title' 120)   # a shown window with exactly this title, or fails
#     import -window "$id" shot.png
#     x_session_stop

x_session_start() {
  local out
  out=$(mktemp)
  # -displayfd: Xvfb picks a free display number and writes it once it accepts connections.
  Xvfb -displayfd 3 -screen 0 "${X_SESSION_SCREEN:-1280x800x24}" -nolisten tcp 3>"$out" >/dev/null 2>&1 &
  X_SESSION_XVFB=$!
  local i
  for i in $(seq 1 300); do [ -s "$out" ] && break; sleep 0.1; done
  [ -s "$out" ] || { echo "Xvfb did not start" >&2; rm -f "$out"; return 1; }
  DISPLAY=:$(head -n1 "$out")
  export DISPLAY
  rm -f "$out"
  openbox --sm-disable >/dev/null 2>&1 &
  X_SESSION_WM=$!
  # The window manager is up once it announces itself on the root window.
  for i in $(seq 1 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  echo "openbox did not start on $DISPLAY" >&2
  return 1
}

x_session_stop() {
  [ -n "${X_SESSION_XVFB:-}" ] || return 0
  kill "${X_SESSION_WM:-}" "$X_SESSION_XVFB" 2>/dev/null || true
  wait "${X_SESSION_WM:-}" "$X_SESSION_XVFB" 2>/dev/null || true
  unset X_SESSION_XVFB X_SESSION_WM
}

# x_wait_window TITLE SECONDS: prints the id of a viewable window titled exactly TITLE, once its
# size has stayed the same for a moment (mapped and laid out); fails after SECONDS.
x_wait_window() {
  local title=$1 seconds=$2 deadline id size last=""
  deadline=$(( $(date +%s) + seconds ))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n1 || true)
    if [ -n "$id" ]; then
      size=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/^ *Geometry: //p')
      if [ -n "$size" ] && [ "$size" = "$last" ]; then echo "$id"; return 0; fi
      last=$size
    fi
    sleep 0.5
  done
  return 1
}

# x_settled_shot ID FILE.png SECONDS: a screenshot of window ID once two shots in a row are the
# same (the window has painted); fails after SECONDS.
x_settled_shot() {
  local id=$1 file=$2 seconds=$3 deadline tmp
  deadline=$(( $(date +%s) + seconds ))
  tmp=$(mktemp -d)
  while [ "$(date +%s)" -lt "$deadline" ]; do
    import -window "$id" "$tmp/now.ppm" 2>/dev/null || { sleep 0.5; continue; }
    if [ -f "$tmp/last.ppm" ] && cmp -s "$tmp/now.ppm" "$tmp/last.ppm"; then
      convert "$tmp/now.ppm" "$file"
      rm -rf "$tmp"
      return 0
    fi
    mv "$tmp/now.ppm" "$tmp/last.ppm"
    sleep 0.5
  done
  rm -rf "$tmp"
  return 1
}
