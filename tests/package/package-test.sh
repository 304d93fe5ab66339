#!/usr/bin/env bash
# The Debian package as a user gets it. One step per CTest test:
#   make     cpack -G DEB from the build folder, unpacked with dpkg-deb -x into WORK/root
#   lintian  lintian reports no error (warnings are printed)
#   files    desktop entry, AppStream metainfo, icons, manual pages and shell completion
#   run      the unpacked quorvex-scan answers --version and counts a small tree
#   exec     the desktop entry starts a program the package holds
#   window   the unpacked quorvex's window carries the application id and the icon (Xvfb, xprop)
# Usage: package-test.sh STEP BUILD_DIR WORK_DIR APP_ID VERSION CPACK
# Exit status 77: a tool that the step needs is missing here (the step is skipped).
set -euo pipefail
step=$1 build=$2 work=$3 app_id=$4 version=$5 cpack=$6
root=$work/root
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
need() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed (scripts/install-deps installs it)"
      exit 77
    fi
  done
}
need_package() {
  if [ ! -d "$root/usr" ]; then
    echo "SKIP: no unpacked package in $root (the package.make test makes it)"
    exit 77
  fi
}

case $step in
make)
  need dpkg-shlibdeps dpkg-deb
  rm -rf "$work"
  mkdir -p "$work"
  # The package goes to the scratch folder, not to the build folder where scripts/package puts it.
  if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack"
    exit 1
  fi
  debs=("$work"/out/*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { fail "cpack made ${#debs[@]} packages"; exit 1; }
  ln -s "${debs[0]}" "$work/package.deb"
  dpkg-deb -x "$work/package.deb" "$root"
  dpkg-deb -f "$work/package.deb" >"$work/control"
  cat "$work/control"

  # Fields a package manager and a user read; Depends must come from the libraries.
  field() { sed -n "s/^$1: //p" "$work/control"; }
  [ "$(field Package)" = quorvex ] || fail "Package: $(field Package)"
  [ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
  [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
  [ "$(field Section)" = utils ] || fail "Section: $(field Section)"
  field Maintainer | grep -Eq '^[^<]+ <[^@ ]+@[^> ]+>$' || fail "Maintainer: $(field Maintainer)"
  for lib in libc6 libstdc\\+\\+6 libboost-program-options; do
    field Depends | grep -Eq "(^|, )$lib" || fail "Depends lacks $lib: $(field Depends)"
  done
  field Recommends | grep -Eq '(^|, )xdg-utils($|,)' || fail "Recommends lacks xdg-utils: $(field Recommends)"
  [ -x "$root/usr/bin/quorvex-scan" ] || fail "no usr/bin/quorvex-scan"
  ;;

lintian)
  need lintian
  need_package
  # --fail-on error: the exit status says whether an error tag was found; warnings are shown.
  set +e
  lintian --fail-on error --tag-display-limit 0 "$work/package.deb" >"$work/lintian.log" 2>&1
  status=$?
  set -e
  cat "$work/lintian.log"
  [ $status -eq 0 ] || fail "lintian reports errors (status $status)"
  ! grep -q '^E: ' "$work/lintian.log" || fail "lintian error tags"
  ;;

files)
  need desktop-file-validate appstreamcli identify rsvg-convert man
  need_package
  share=$root/usr/share
  desktop=$share/applications/$app_id.desktop
  metainfo=$share/metainfo/$app_id.metainfo.xml
  [ -f "$desktop" ] || fail "no desktop entry $desktop"
  [ -f "$metainfo" ] || fail "no metainfo $metainfo"
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
  grep -q "<id>$app_id</id>" "$metainfo" || fail "the metainfo's id is not $app_id"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"
  grep -qx "Icon=$app_id" "$desktop" || fail "the desktop entry's icon is not $app_id"

  # The icon in every size of the theme, each of the size its folder says.
  for size in 16 22 24 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x${size}/apps/$app_id.png
    if [ ! -f "$png" ]; then
      fail "no ${size} px icon"
    elif [ "$(identify -format '%m %wx%h' "$png")" != "PNG ${size}x${size}" ]; then
      fail "${size} px icon is $(identify -format '%m %wx%h' "$png")"
    fi
  done
  svg=$share/icons/hicolor/scalable/apps/$app_id.svg
  rsvg-convert -w 48 -h 48 -o "$work/svg.png" "$svg" || fail "no scalable icon that renders"

  # Both manual pages render without a warning of the formatter and have the usual sections.
  for page in quorvex quorvex-scan; do
    file=$share/man/man1/$page.1.gz
    [ -f "$file" ] || { fail "no manual page $page.1.gz"; continue; }
    text=$(MANWIDTH=80 man --warnings -l "$file" 2>"$work/man.err" | col -b)
    [ ! -s "$work/man.err" ] || { fail "$page.1: formatter warnings"; cat "$work/man.err"; }
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES; do
      grep -qx "$section" <<<"$text" || fail "$page.1 has no $section section"
    done
    grep -q -- "--version" <<<"$text" || fail "$page.1 does not name --version"
  done

  # Shell completion: option names, and only folders after --root.
  completion=/usr/share/bash-completion/bash_completion
  if [ ! -f "$completion" ]; then
    echo "SKIP: completion check: bash-completion is not installed"
  else
    mkdir -p "$work/compl/dir-a" "$work/compl/dir-b"
    : >"$work/compl/dir-file"
    # Each case: the line as typed, then the words bash splits it into ('=' breaks words).
    got=$(cd "$work/compl" && bash -c '
      source "$1"; source "$2"
      compopt() { :; }  # only valid while bash itself completes
      complete_line() { COMP_LINE=$1; COMP_POINT=${#COMP_LINE}; shift
        COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()
        _quorvex_scan quorvex-scan "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "; echo; }
      complete_line "quorvex-scan --r" quorvex-scan --r
      complete_line "quorvex-scan --root dir" quorvex-scan --root dir
      complete_line "quorvex-scan --root=dir" quorvex-scan --root = dir
      complete_line "quorvex-scan --js" quorvex-scan --js' _ "$completion" "$share/bash-completion/completions/quorvex-scan")
    expected=$'--root= \ndir-a dir-b \ndir-a dir-b \n--json '
    [ "$got" = "$expected" ] || { fail "bash completion"; diff <(echo "$expected") <(echo "$got") || true; }
  fi
  ;;

run)
  need_package
  scan=$root/usr/bin/quorvex-scan
  got=$("$scan" --version) || fail "--version exits with $?"
  [ "$got" = "quorvex-scan $version" ] || fail "--version prints '$got'"
  # A small tree: a match in each kind of place, and what must not count.
  tree=$work/tree
  rm -rf "$tree"
  mkdir -p "$tree/docs/deep" "$tree/pics" "$tree/.Trash"
  head -c 100 /dev/zero >"$tree/docs/a.pdf"
  head -c 5000 /dev/zero >"$tree/docs/deep/B.DOCX"
  head -c 2048 /dev/zero >"$tree/pics/p.jpg"
  head -c 7 /dev/zero >"$tree/song.mp3"
  : >"$tree/docs/notes.txt"
  : >"$tree/.Trash/old.doc"
  ln -s a.pdf "$tree/docs/link.pdf"
  got=$(LC_ALL=C "$scan" --root "$tree") || fail "scan exits with $?"
  expected="Documents           2  4.98 KB
Images              1  2.00 KB
Music               1  7 B
Video               0  0 B
Total               4  6.99 KB
Folders that could not be read: 0
Excluded folders that were left out: 1
Mounts that were left out: 0"
  [ "$got" = "$expected" ] || { fail "counts of the tree"; diff <(echo "$expected") <(echo "$got") || true; }
  ;;

exec)
  need_package
  desktop=$root/usr/share/applications/$app_id.desktop
  program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [ -n "$program" ] || fail "the desktop entry has no Exec"
  case $program in
    */*) fail "Exec names a path ($program); the menu finds the program on PATH" ;;
    *) [ -x "$root/usr/bin/$program" ] ||
         fail "the desktop entry starts '$program', which the package does not hold in usr/bin" ;;
  esac
  ;;

window)
  need_package
  need Xvfb xprop xdotool
  x=$(mktemp -d)
  exec 3>"$x/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 1200); do [ -s "$x/display" ] && break; sleep 0.05; done
  export DISPLAY=":$(cat "$x/display")" NO_AT_BRIDGE=1 GDK_BACKEND=x11 TMPDIR=$x
  # A copy of the program that runs anyway (the user's own) would take this start over; in a
  # network namespace of its own the program sees no other copy.
  alone=()
  if unshare -rn true 2>/dev/null; then alone=(unshare -rn); fi
  "${alone[@]}" "$root/usr/bin/quorvex" >/dev/null 2>&1 &
  app=$!
  window=""
  for _ in $(seq 1200); do
    window=$(xdotool search --onlyvisible --pid $app 2>/dev/null | sed -n 1p) && [ -n "$window" ] && break
    kill -0 $app 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$window" ]; then
    fail "the installed quorvex showed no window"
  else
    props=$(xprop -id "$window" WM_CLASS _NET_WM_ICON | cut -c1-200)
    grep -qF "WM_CLASS(STRING) = \"$app_id\", \"$app_id\"" <<<"$props" ||
      fail "the window's class is not the application id: $props"
    grep -q '^_NET_WM_ICON(CARDINAL)' <<<"$props" || fail "the window carries no icon: $props"
  fi
  kill $app 2>/dev/null || true
  kill $xvfb 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$x"
  ;;

*)
  echo "unknown step $step"
  exit 2
  ;;
esac

[ $failures -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "OK: $step"
