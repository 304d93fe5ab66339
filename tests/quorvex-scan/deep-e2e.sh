#!/usr/bin/env bash
# quorvex-scan end to end on trees deeper than PATH_MAX, under `ulimit -n 64`: every file that find
# sees is counted, its whole path is in the list file, and no folder is reported unread.
# Usage: deep-e2e.sh PATH/TO/quorvex-scan
set -euo pipefail
SCAN=$(realpath "$1")
work=$(mktemp -d /tmp/quorvex-deep-e2e.XXXXXX)
trap 'rm -rf "$work"' EXIT  # rm walks by handle: any depth
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# chain DIR LEVELS EVERY: LEVELS nested folders "d" below DIR, a file "fN.mp3" in every EVERY-th.
# perl goes down by chdir into the current folder, one name at a time, as no full path would do.
chain() {
  mkdir -p "$1"
  perl -e 'chdir $ARGV[0] or die "$ARGV[0]: $!"; for my $i (1 .. $ARGV[1]) {
             mkdir "d" or die "mkdir at $i: $!"; chdir "d" or die "chdir at $i: $!";
             if ($i % $ARGV[2] == 0) { open(my $f, ">", "f$i.mp3") or die "file at $i: $!"; print $f "x" x $i; close $f } }' \
    "$1" "$2" "$3"
}

# "count bytes" of the .mp3 files, from find (which walks by handle too).
oracle() { find "$1" -type f -name '*.mp3' -printf '%s\n' | awk '{n++; b+=$1} END {printf "%d %d\n", n, b}'; }

check_tree() {  # check_tree LABEL ROOT
  local label=$1 root=$2
  local want json got longest_want longest_got
  want=$(oracle "$root")
  rm -rf "$work/lists"
  mkdir "$work/lists"
  # Few handles, as a user's or a service's low limit gives: find and bfs walk such trees whole.
  json=$(ulimit -n 64 && "$SCAN" --root "$root" --json --lists "$work/lists")
  got=$(perl -MJSON::PP -e 'local $/; my $j = decode_json(<STDIN>);
          my ($m) = grep { $_->{name} eq "Music" } @{$j->{categories}};
          printf "%d %d\n", $m->{count}, $m->{bytes};' <<<"$json")
  [ "$got" = "$want" ] || fail "$label: Music count and bytes $got, find says $want"
  local unread
  unread=$(perl -MJSON::PP -e 'local $/; print decode_json(<STDIN>)->{not_scanned}{unreadable_folders}' <<<"$json")
  [ "$unread" = 0 ] || fail "$label: $unread folders reported unread"
  [ -f "$work/lists/Music.log" ] || { fail "$label: no Music.log"; return 0; }
  # The list file holds every path whole: the longest line is as long as find's longest path.
  longest_want=$(find "$root" -type f -name '*.mp3' -printf '%p\n' | awk '{ if (length($0) > m) m = length($0) } END {print m}')
  longest_got=$(LC_ALL=C awk '{ sub(/\r$/, ""); if (length($0) > m) m = length($0) } END {print m + 0}' "$work/lists/Music.log")
  [ "$longest_got" = "$longest_want" ] || fail "$label: longest listed path $longest_got bytes, find's $longest_want"
  [ "$(wc -l <"$work/lists/Music.log")" = "${want%% *}" ] || fail "$label: Music.log lines"
  echo "$label: $got (count bytes), longest path $longest_got bytes"
}

chain "$work/c2200" 2200 100
chain "$work/c20000" 20000 1000
check_tree "2,200 levels" "$work/c2200"
check_tree "20,000 levels" "$work/c20000"

# Several roots at once: each drive's walk takes its share of the same 64 handles.
for r in r1 r2 r3; do chain "$work/roots/$r" 2200 100; done
want=$(oracle "$work/roots")
got=$(ulimit -n 64 && "$SCAN" --root "$work/roots/r1" --root "$work/roots/r2" --root "$work/roots/r3" --json |
  perl -MJSON::PP -e 'local $/; my $j = decode_json(<STDIN>); my ($m) = grep { $_->{name} eq "Music" } @{$j->{categories}};
    printf "%d %d %d\n", $m->{count}, $m->{bytes}, $j->{not_scanned}{unreadable_folders};')
[ "$got" = "$want 0" ] || fail "three roots at once: count, bytes, unread $got; find says $want"
echo "three roots at once: $got (count bytes unread)"

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "deep end to end: passed"
