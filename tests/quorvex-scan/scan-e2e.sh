#!/usr/bin/env bash
# quorvex-scan end to end: counts and bytes per category against find and stat, the list files,
# Ctrl+C in the middle of a scan, bad options, and what the user is told (standard error, exit
# status) when an output cannot be written. Prints a diff on failure.
# Usage: scan-e2e.sh PATH/TO/quorvex-scan
set -euo pipefail
SCAN=$(realpath "$1")
HERE=$(cd "$(dirname "$0")" && pwd)
REPO=$(cd "$HERE/../.." && pwd)
work=$(mktemp -d /tmp/quorvex-e2e.XXXXXX)
cleanup() {
  if [ -n "${small_mount:-}" ] && mountpoint -q "$small_mount" 2>/dev/null; then umount "$small_mount" || true; fi
  if [ -n "${ntfs_mount:-}" ] && mountpoint -q "$ntfs_mount" 2>/dev/null; then
    fusermount3 -u "$ntfs_mount" 2>/dev/null || fusermount -u "$ntfs_mount" 2>/dev/null ||
      umount "$ntfs_mount" || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
# A command that fails outside a check ends the script (set -e); say which one, or the failure
# shows as an empty output.
trap 'rc=$?; [[ $- == *e* ]] && echo "FAIL: line $LINENO: a command ended with status $rc" >&2' ERR
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Extensions of each category, as the scanner's pattern lists give them.
declare -A EXTS=(
  [Documents]="doc docx xls xlsx ppt pptx pdf odf rtf pst ost qbb qdb"
  [Images]="jpg jpeg png bmp gif psd tiff"
  [Music]="mp3 wav wma aac mpa m4a aiff aif aifc"
  [Video]="avi 3gp flv mkv mov mp4 mpg wmv m4v"
)
CATEGORIES=(Documents Images Music Video)

# find arguments that select a category's files: -iname for each extension.
category_expr() {
  local first=1
  for e in ${EXTS[$1]}; do
    [ $first -eq 1 ] || printf '%s\0' -o
    printf '%s\0%s\0' -iname "*.$e"
    first=0
  done
}

# "Category count bytes" lines from find and stat, pruning the given folders (full paths).
oracle() {
  local root=$1; shift
  local prune=()
  for p in "$@"; do
    [ ${#prune[@]} -gt 0 ] && prune+=(-o)
    prune+=(-path "$p")
  done
  [ ${#prune[@]} -gt 0 ] || prune=(-false)
  for c in "${CATEGORIES[@]}"; do
    local expr=()
    mapfile -d '' expr < <(category_expr "$c")
    find "$root" \( "${prune[@]}" \) -prune -o -type f \( "${expr[@]}" \) -printf '%s\n' |
      awk -v c="$c" '{n++; b+=$1} END {printf "%s %d %d\n", c, n, b}'
  done
}

# The same lines from the scanner's JSON.
from_json() {
  perl -MJSON::PP -e 'local $/; my $j = decode_json(<STDIN>);
    printf "%s %d %d\n", $_->{name}, $_->{count}, $_->{bytes} for @{$j->{categories}};'
}

compare() {  # label expected actual
  if [ "$2" != "$3" ]; then
    fail "$1"
    diff <(echo "$2") <(echo "$3") || true
  fi
}

# ---------------------------------------------------------------- a generated tree with odd names
root="$work/tree"
mkdir -p "$root"/{a,b/c,".hidden dir","sp ace",empty,.Trash,Recycler,'$RECYCLE.BIN'}
head -c 100 /dev/zero >"$root/a/Report.DOC"
head -c 5000 /dev/zero >"$root/a/x.docx"
head -c 2000 /dev/zero >"$root/b/c/photo.jpeg"
head -c 77 /dev/zero >"$root/sp ace/song one.mp3"
head -c 4096 /dev/zero >"$root/.hidden dir/clip.MKV"
: >"$root/a/notes.txt"
: >"$root/b/archive.tif"
head -c 10 /dev/zero >"$root/b/archive.tiff"
head -c 3 /dev/zero >"$root/b/caf"$'\xe9'".pdf"        # not UTF-8
head -c 4 /dev/zero >"$root/b/two"$'\n'"lines.png"     # a newline in the name
: >"$root/a/.doc"
: >"$root/a/noext"
truncate -s 3M "$root/b/big.mp4"                        # sparse: its size still counts
ln -s ../a/Report.DOC "$root/b/link.doc"                # links are neither entered nor reported
ln -s ../a "$root/b/linkdir"
ln "$root/a/x.docx" "$root/b/hard.docx"                 # every name of a hard link is a file
: >"$root/.Trash/old.doc"
: >"$root/Recycler/r.jpg"
: >"$root/\$RECYCLE.BIN/x.mp3"

want=$(oracle "$root" "$root/.Trash" "$root/Recycler" "$root/\$RECYCLE.BIN")
json=$("$SCAN" --root "$root" --json --lists "$work/lists")
compare "generated tree: counts and bytes" "$want" "$(echo "$json" | from_json)"
[ "$(echo "$json" | perl -MJSON::PP -e 'local $/; print decode_json(<STDIN>)->{stopped} ? 1 : 0')" = 0 ] ||
  fail "a full scan says it was stopped"

# The list files: the same files as find, each line ended by CR LF.
for c in "${CATEGORIES[@]}"; do
  expr=()
  mapfile -d '' expr < <(category_expr "$c")
  expected=$(find "$root" \( -path "$root/.Trash" -o -path "$root/Recycler" -o -path "$root/\$RECYCLE.BIN" \) \
    -prune -o -type f \( "${expr[@]}" \) -printf '%p\0' | perl -0 -ne 'chomp; print "$_\n"' | LC_ALL=C sort)
  if [ -z "$expected" ]; then
    [ -f "$work/lists/$c.log" ] && [ ! -s "$work/lists/$c.log" ] || fail "$c.log is not an empty list"
    continue
  fi
  [ -f "$work/lists/$c.log" ] || { fail "$c.log missing"; continue; }
  actual=$(perl -e 'local $/; my $t = <STDIN>; die "no CR LF at the end\n" unless $t =~ /\r\n\z/;
                    my @l = split /\r\n/, $t; die "line break inside a line\n" if grep { /[\r\n]/ } @l;
                    my %u = ("\\" => "\\", "\"" => "\"", r => "\r", n => "\n");
                    for (@l) { s/\\(.)/$u{$1}/g if s/\A"(.*)"\z/$1/s }  # a quoted name with a line break
                    print "$_\n" for @l' <"$work/lists/$c.log" | LC_ALL=C sort) || fail "$c.log line ends"
  compare "$c.log holds the category's files" "$expected" "$actual"
done
[ "$(cat "$work/lists/Music.log")" = "$root/sp ace/song one.mp3"$'\r' ] ||
  fail "Music.log is not exactly the one path with CR LF"

# The folder always describes one scan: a second scan that finds no Music empties Music.log.
mkdir -p "$work/only-docs"
: >"$work/only-docs/one.pdf"
"$SCAN" --root "$work/only-docs" --lists "$work/lists" >/dev/null
for c in Images Music Video; do
  [ -f "$work/lists/$c.log" ] && [ ! -s "$work/lists/$c.log" ] || fail "reused list folder: $c.log is not empty"
done
[ "$(cat "$work/lists/Documents.log")" = "$work/only-docs/one.pdf"$'\r' ] || fail "reused list folder: Documents.log"

# The text output shows the same numbers and the size texts.
text=$("$SCAN" --root "$root")
echo "$text" | grep -Eq '^Music +1  77 B$' || { fail "text output"; echo "$text"; }

# Two roots at once: each is a drive of its own; the same folder twice counts once.
mkdir -p "$work/second"
head -c 1024 /dev/zero >"$work/second/more.pdf"
# sed, not head: head leaves as soon as it has its line, and a writer still writing the lines
# after it (bash writes echo's output a line at a time) dies of SIGPIPE, a failure under pipefail.
two=$("$SCAN" --root "$root" --root="$work/second" --root "$root" --json | from_json | sed -n 1p)
docs=$(echo "$want" | sed -n 1p | awk '{print $1, $2 + 1, $3 + 1024}')
compare "two roots" "$docs" "$two"
# A folder inside another given root is covered by that root's walk: nothing counts twice.
nested=$("$SCAN" --root "$root/a" --root "$root" --json | from_json)
compare "nested roots" "$want" "$nested"

# ---------------------------------------------------------------- what was not scanned
# A folder that cannot be read (mode 000) and an excluded folder that is there: the summary ends
# with both numbers, the JSON carries them with the unreadable path, and the log has one record
# for the folder. Root reads a folder of mode 000, so root runs the scanner as nobody.
nr="$work/notread"
nr_tmp="$work/notread-tmp"
mkdir -p "$nr/open" "$nr/locked/inner" "$nr/.Trash" "$nr_tmp"
head -c 10 /dev/zero >"$nr/open/a.doc"
: >"$nr/locked/b.doc"
: >"$nr/.Trash/c.doc"
chmod 000 "$nr/locked"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  if command -v setpriv >/dev/null; then
    chmod 755 "$work"
    chown 65534:65534 "$nr_tmp"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  else
    as_user=(skip)
    echo "SKIP: unreadable folder part (root, and no setpriv to run as another user)"
  fi
fi
if [ "${as_user[0]:-}" != skip ]; then
  text=$(TMPDIR="$nr_tmp" "${as_user[@]}" "$SCAN" --root "$nr" --debug)
  [ "$(echo "$text" | tail -n 3)" = "Folders that could not be read: 1
Excluded folders that were left out: 1
Mounts that were left out: 0" ] || { fail "text summary of what was not scanned"; echo "$text"; }
  echo "$text" | grep -Eq '^Documents +1  10 B$' || { fail "the readable file is counted"; echo "$text"; }
  json=$(TMPDIR="$nr_tmp" "${as_user[@]}" "$SCAN" --root "$nr" --json)
  got=$(echo "$json" | perl -MJSON::PP -e 'local $/; my $n = decode_json(<STDIN>)->{not_scanned};
    print join("|", $n->{unreadable_folders}, join(",", @{$n->{unreadable_paths}}), $n->{excluded_folders},
               $n->{left_out_mounts})')
  compare "JSON of what was not scanned" "1|$nr/locked|1|0" "$got"
  nr_log="$nr_tmp/Quorvex/$(basename "$SCAN").log"
  records=$(tr -d '\r' <"$nr_log" | grep -F 'Folder cannot be read: ' || true)
  compare "log record of the unreadable folder" "$nr — Folder cannot be read: $nr/locked (Permission denied)" "$records"
fi
chmod 755 "$nr/locked"

# ---------------------------------------------------------------- mounts below a folder
# An ext4 image on a loop device at nest/disk, a bind of one of its folders at nest/bind and a
# tmpfs at nest/ram, in a mount namespace of their own (gone with its last process, which detaches
# the loop device too). The volume's files count once, the tmpfs is left out; with -x the scan
# keeps to nest's own file system and leaves all three mounts out.
if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null || ! PATH=$PATH:/usr/sbin:/sbin command -v mkfs.ext4 >/dev/null; then
  echo "SKIP: mounts part (needs root, unshare and mkfs.ext4)"
else
  mt="$work/mounts"
  mkdir -p "$mt/nest/sub" "$mt/tmp"
  head -c 10 /dev/zero >"$mt/nest/top.doc"
  head -c 20 /dev/zero >"$mt/nest/sub/s.doc"
  truncate -s 16M "$mt/disk.img"
  PATH=$PATH:/usr/sbin:/sbin mkfs.ext4 -q -F "$mt/disk.img"
  set +e
  TMPDIR="$mt/tmp" unshare -m --propagation private bash -s "$SCAN" "$mt" >"$work/mounts.out" 2>"$work/mounts.err" <<'SCRIPT'
set -eu
SCAN=$1 mt=$2
n="$mt/nest"
mkdir -p "$n/disk" "$n/bind" "$n/ram"
mount -o loop "$mt/disk.img" "$n/disk" || exit 77
trap 'umount "$n/ram" "$n/bind"; umount -d "$n/disk"' EXIT
mkdir "$n/disk/pics"
head -c 30 /dev/zero >"$n/disk/a.doc"
head -c 40 /dev/zero >"$n/disk/pics/p.jpg"
mount --bind "$n/disk/pics" "$n/bind"
mount -t tmpfs -o size=1m tmpfs "$n/ram"
head -c 50 /dev/zero >"$n/ram/r.doc"
"$SCAN" --root "$n" --json
"$SCAN" --one-file-system --root "$n" --json --debug
"$SCAN" -x --root "$n" | tail -n 1
SCRIPT
  status=$?
  set -e
  if [ $status -eq 77 ]; then
    echo "SKIP: mounts part (a loop mount is impossible here: $(tail -1 "$work/mounts.err"))"
  elif [ $status -ne 0 ]; then
    fail "mounts part: status $status"
    cat "$work/mounts.err"
  else
    got=$(perl -MJSON::PP -e 'local $/; my $t = <STDIN>; my $j = JSON::PP->new;
      while ($t =~ /\S/) { my ($d, $n) = $j->decode_prefix($t); $t = substr($t, $n);
        printf "%d %d %d %d %d\n", $d->{categories}[0]{count}, $d->{categories}[0]{bytes},
          $d->{categories}[1]{count}, $d->{categories}[1]{bytes}, $d->{not_scanned}{left_out_mounts};
        last if $t =~ /\A\s*Mounts/ }' <"$work/mounts.out")
    compare "mounts: the volume below the folder once, the tmpfs left out; with -x all three left out" \
      "3 60 1 40 1
2 30 0 0 3" "$got"
    compare "mounts: the summary line with -x" "Mounts that were left out: 3" "$(tail -n 1 "$work/mounts.out")"
    records=$(tr -d '\r' <"$mt/tmp/Quorvex/$(basename "$SCAN").log" | grep -F 'Mount is left out: ' || true)
    compare "mounts: a record for each mount left out" "$mt/nest — Mount is left out: $mt/nest/bind (ext4, another file system)
$mt/nest — Mount is left out: $mt/nest/disk (ext4, another file system)
$mt/nest — Mount is left out: $mt/nest/ram (tmpfs, another file system)" "$records"
  fi
fi

# ---------------------------------------------------------------- bad options
for args in "--bogus" "--root" "--lists" "--root=" "extra" "--json extra" "--json=yes" "-- extra" "-x=1"; do
  set +e
  # shellcheck disable=SC2086
  "$SCAN" $args >"$work/out" 2>"$work/err"
  status=$?
  set -e
  [ $status -eq 2 ] || fail "'$args' exits with $status, not 2"
  grep -q '^Usage: quorvex-scan' "$work/err" || fail "'$args' does not print the usage on stderr"
  [ ! -s "$work/out" ] || fail "'$args' printed on stdout"
done
"$SCAN" --help | grep -q -- '--lists DIR' || fail "--help"
"$SCAN" --help | grep -q -- '-x, --one-file-system' || fail "--help does not name -x"
version=$("$SCAN" --version)
[[ $version =~ ^quorvex-scan\ [0-9]+(\.[0-9]+)+$ ]] || fail "--version prints '$version'"
set +e
"$SCAN" --root "$work/missing" >/dev/null 2>"$work/err"
status=$?
set -e
[ $status -eq 1 ] && grep -q 'No such file' "$work/err" || fail "missing root: status $status"

# ---------------------------------------------------------------- what the user is told
# run LABEL STATUS STDERR-LINE COMMAND...: the command ends with STATUS and says exactly STDERR-LINE
# (nothing at all for "") on standard error.
run() {
  local label=$1 want_status=$2 want_err=$3
  shift 3
  set +e
  "$@" >"$work/out" 2>"$work/err"
  local status=$?
  set -e
  [ $status -eq "$want_status" ] || fail "$label: exit status $status, not $want_status"
  compare "$label: standard error" "$want_err" "$(cat "$work/err")"
}
small="$work/small-root"
mkdir -p "$small"
: >"$small/a.png"

# A result that cannot be written is an error, the help and version included.
run "result into a full device" 1 "quorvex-scan: cannot write to standard output: No space left on device" \
  bash -c '"$0" --root "$1" >/dev/full' "$SCAN" "$small"
run "help into a full device" 1 "quorvex-scan: cannot write to standard output: No space left on device" \
  bash -c '"$0" --help >/dev/full' "$SCAN"

# The temporary folder is the user's: only our folder in it is made.
run "missing temporary folder" 0 \
  "quorvex-scan: the log is off: cannot create $work/no-tmp/x/Quorvex: No such file or directory" \
  env TMPDIR="$work/no-tmp/x" "$SCAN" --root "$small" --debug
[ ! -e "$work/no-tmp" ] || fail "the missing temporary folder was made"

# A tiny file system for a full disk.
small_mount="$work/tiny"
mkdir -p "$small_mount"
if [ "$(id -u)" -ne 0 ] || ! mount -t tmpfs -o size=16k,mode=0755 tmpfs "$small_mount"; then
  echo "SKIP: full disk parts (a tmpfs cannot be mounted here)"
  small_mount=
else
  # The log's first records do not fit: the run says the log is off.
  mkdir -m 0700 "$small_mount/Quorvex"
  head -c 16384 /dev/zero >"$small_mount/fill" 2>/dev/null || true
  run "log on a full disk" 0 \
    "quorvex-scan: the log is off: cannot write $small_mount/Quorvex/$(basename "$SCAN").log: No space left on device" \
    env TMPDIR="$small_mount" "$SCAN" --root "$small" --debug
  rm -rf "$small_mount/fill" "$small_mount/Quorvex"
  # A list longer than the disk holds is removed, not left as if whole; the other lists are written.
  many="$work/many"
  mkdir -p "$many"
  perl -e 'for my $i (1 .. 300) { open(my $f, ">", sprintf("%s/%0100d.doc", $ARGV[0], $i)) or die; close $f }' "$many"
  run "list cut short by a full disk" 1 \
    "quorvex-scan: cannot write $small_mount/lists/Documents.log: No space left on device; the incomplete list was removed" \
    "$SCAN" --root "$many" --lists "$small_mount/lists"
  [ ! -e "$small_mount/lists/Documents.log" ] || fail "the list cut short is still there"
  for c in Images Music Video; do
    [ -f "$small_mount/lists/$c.log" ] || fail "full disk: $c.log missing"
  done
  umount "$small_mount"
  small_mount=
fi

if [ "${as_user[0]:-}" = skip ] || [ ${#as_user[@]} -eq 0 ]; then
  echo "SKIP: parts with another user (not root, or no setpriv)"
else
  # Another user's link as the list folder: root's file behind it stays as it is.
  mkdir -p "$work/S/target" "$work/S/nob"
  chown 65534:65534 "$work/S/nob"
  echo precious >"$work/S/target/Images.log"
  "${as_user[@]}" ln -s "$work/S/target" "$work/S/nob/lists"
  run "another user's link as the list folder" 1 \
    "quorvex-scan: cannot use the list folder $work/S/nob/lists: $work/S/nob/lists is a symbolic link of another user (uid 65534), not followed" \
    "$SCAN" --root "$small" --lists "$work/S/nob/lists"
  [ "$(cat "$work/S/target/Images.log")" = precious ] || fail "the file behind another user's link was written"
  [ "$(ls "$work/S/target")" = Images.log ] || fail "files were made behind another user's link"
  # ... and the same link further up the path.
  run "another user's link above the list folder" 1 \
    "quorvex-scan: cannot use the list folder $work/S/nob/lists/sub: $work/S/nob/lists is a symbolic link of another user (uid 65534), not followed" \
    "$SCAN" --root "$small" --lists "$work/S/nob/lists/sub"
  [ ! -e "$work/S/target/sub" ] || fail "a folder was made behind another user's link"
  # The user's own link is followed.
  "${as_user[@]}" mkdir "$work/S/nob/mine"
  "${as_user[@]}" ln -s "$work/S/nob/mine" "$work/S/nob/own-link"
  run "own link as the list folder" 0 "" "${as_user[@]}" "$SCAN" --root "$small" --lists "$work/S/nob/own-link"
  [ "$(cat "$work/S/nob/mine/Images.log")" = "$small/a.png"$'\r' ] || fail "own link: Images.log"

  # The real reason a list folder cannot be made.
  mkdir -p "$work/ro-parent"
  chown 65534:65534 "$work/ro-parent"
  chmod 555 "$work/ro-parent"
  run "list folder in a read-only folder" 1 \
    "quorvex-scan: cannot use the list folder $work/ro-parent/lists: cannot create $work/ro-parent/lists: Permission denied" \
    "${as_user[@]}" "$SCAN" --root "$small" --lists "$work/ro-parent/lists"

  # A program folder of another user, or one the user cannot write in: the log is off, and why.
  mkdir -p "$work/foreign-tmp/Quorvex" "$work/ro-tmp/Quorvex"
  chown 65534:65534 "$work/foreign-tmp/Quorvex" "$work/ro-tmp" "$work/ro-tmp/Quorvex"
  chmod 500 "$work/ro-tmp/Quorvex"
  run "another user's program folder" 0 \
    "quorvex-scan: the log is off: $work/foreign-tmp/Quorvex belongs to another user (uid 65534)" \
    env TMPDIR="$work/foreign-tmp" "$SCAN" --root "$small" --debug
  [ -z "$(ls -A "$work/foreign-tmp/Quorvex")" ] || fail "a log was written into another user's folder"
  run "read-only program folder" 0 \
    "quorvex-scan: the log is off: cannot write $work/ro-tmp/Quorvex/$(basename "$SCAN").log: Permission denied" \
    env TMPDIR="$work/ro-tmp" "${as_user[@]}" "$SCAN" --root "$small" --debug

  # A root that cannot be read is an error, as a missing one is, not a scan that found nothing.
  mkdir -p "$work/unreadable"
  : >"$work/unreadable/x.doc"
  chmod 000 "$work/unreadable"
  run "unreadable root" 1 "quorvex-scan: cannot read $work/unreadable: Permission denied" \
    "${as_user[@]}" "$SCAN" --root "$work/unreadable"
  [ ! -s "$work/out" ] || fail "unreadable root: a result was printed"
  chmod 755 "$work/unreadable"
fi

# ---------------------------------------------------------------- start-up
# The scanner never asks for a desktop type name, so it starts without GIO and the libraries
# behind it (they cost every run a few milliseconds); the type names load them when asked.
needed=$(LC_ALL=C readelf -d "$SCAN" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for lib in libgio-2.0 libgobject-2.0 libglib-2.0; do
  ! grep -q "^$lib\." <<<"$needed" || fail "quorvex-scan loads $lib at start: $(echo $needed)"
done

# ---------------------------------------------------------------- Ctrl+C in the middle of a scan
# Every found file is a synchronous hand-over to the scanner's main thread, and that thread looks
# at the interrupt after each one, so with many matching files the scan cannot end before the
# interrupt is seen once the signal has been sent while the scan runs.
big="$work/big"
mkdir -p "$big"
perl -e 'my ($d, $n) = @ARGV; for my $i (0 .. $n - 1) { my $s = sprintf("%s/d%03d", $d, $i % 200);
         mkdir $s unless -d $s; open(my $f, ">", "$s/f$i.doc") or die; close $f }' "$big" 60000
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
log="$TMPDIR/Quorvex/$(basename "$SCAN").log"
# A stopped scan prints what it found and ends with the status of its signal (130 for SIGINT, 143
# for SIGTERM), so that a script can tell a partial result from a whole one.
for sig in INT:130 TERM:143; do
  rm -f "$log"
  "$SCAN" --root "$big" --json --debug >"$work/int.json" 2>"$work/int.err" &
  pid=$!
  for _ in $(seq 1 3000); do
    grep -q 'Manager Thread is started' "$log" 2>/dev/null && break
    sleep 0.01
  done
  kill -"${sig%:*}" "$pid"
  set +e
  wait "$pid"
  status=$?
  set -e
  [ $status -eq "${sig#*:}" ] || fail "SIG${sig%:*}: exit status $status, not ${sig#*:}"
  stopped=$(perl -MJSON::PP -e 'local $/; my $j = decode_json(<STDIN>); print $j->{stopped} ? 1 : 0, " ", $j->{total}{count}' <"$work/int.json")
  case "$stopped" in
    "1 60000") fail "SIG${sig%:*}: the scan ended before the interrupt was seen" ;;
    1\ *) ;;
    *) fail "SIG${sig%:*}: $stopped"; cat "$work/int.json" ;;
  esac
done
unset TMPDIR

# ---------------------------------------------------------------- an NTFS volume
# The fixture script makes and fills an NTFS image; it is mounted here read-only with ntfs-3g
# and scanned as a mount point, which takes the file-table path (or its fallback, unprivileged).
ntfs_fixture="$REPO/tests/fixtures/make-ntfs-image.sh"
if [ ! -f "$ntfs_fixture" ]; then
  echo "SKIP: NTFS part (no fixture script)"
else
  ntfs_mount="$work/ntfs"
  set +e
  bash "$ntfs_fixture" "$work/vol.img" "$ntfs_mount" >"$work/fixture.log" 2>&1
  status=$?
  set -e
  if [ $status -eq 77 ]; then
    echo "SKIP: NTFS part: $(tail -1 "$work/fixture.log")"
  elif [ $status -ne 0 ]; then
    fail "NTFS fixture script failed ($status)"
    cat "$work/fixture.log"
  elif ! PATH=$PATH:/usr/sbin:/sbin ntfs-3g -o ro "$work/vol.img" "$ntfs_mount"; then
    echo "SKIP: NTFS part (the image cannot be mounted here)"
    ntfs_mount=
  else
    want=$(oracle "$ntfs_mount" "$ntfs_mount/\$Recycle.bin" "$ntfs_mount/\$RECYCLE.BIN" \
      "$ntfs_mount/Recycler" "$ntfs_mount/RECYCLED" "$ntfs_mount/.Trash" "$ntfs_mount/.Trash-$(id -u)")
    mkdir -p "$work/ntfs-tmp"
    got=$(TMPDIR="$work/ntfs-tmp" "$SCAN" --root "$ntfs_mount" --json --debug | from_json)
    compare "NTFS volume: counts and bytes" "$want" "$got"
    # The worker's records: NTFS recognised and the file table read (the image belongs to the
    # user running the test, so it can be opened; the fallback is covered by the manager tests).
    records=$(tr -d '\r' <"$work/ntfs-tmp/Quorvex/$(basename "$SCAN").log" | grep -v '^20[0-9][0-9]-' |
      grep -F "$ntfs_mount"$' \u2014 ' | sed "s|$ntfs_mount|ROOT|g")
    expected_records="ROOT — File system of ROOT is NTFS
ROOT — Documents group is added with the following filter: *.doc; *.docx; *.xls; *.xlsx; *.ppt; *.pptx; *.pdf; *.odf; *.rtf; *.pst; *.ost; *.qbb; *.qdb
ROOT — Images group is added with the following filter: *.jpg; *.jpeg; *.png; *.bmp; *.gif; *.psd; *.tiff
ROOT — Music group is added with the following filter: *.mp3; *.wav; *.wma; *.aac; *.mpa; *.m4a; *.aiff; *.aif; *.aifc
ROOT — Video group is added with the following filter: *.avi; *.3gp; *.flv; *.mkv; *.mov; *.mp4; *.mpg; *.wmv; *.m4v
ROOT — Working thread for drive ROOT finished"
    compare "NTFS volume: the worker's records" "$expected_records" "$records"
    [ "$(echo "$want" | awk '{n += $2} END {print n}')" -gt 0 ] || fail "the NTFS fixture holds no matching file"
  fi
fi

if [ $failures -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all end-to-end checks passed"
