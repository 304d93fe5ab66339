#!/usr/bin/env bash
# quorvex-scan --folders end to end: on a generated tree of nested folders with files of every
# category (names in any case, spaces, names beyond ASCII, files that match nothing), the folders
# the scanner lists for each category against a count made here from find and stat, as du would
# make it: each file's size added to its folder and to every folder above it up to the root.
# Also: the text summary carries the same folders, records or no records (--lists) change nothing,
# and a bad count is a usage error.
# Usage: folders-e2e.sh PATH/TO/quorvex-scan
set -euo pipefail
SCAN=$(realpath "$1")
work=$(mktemp -d /tmp/quorvex-folders.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# ------------------------------------------------------------------------------ the tree
root="$work/tree"
perl -e '
  use strict;
  my ($root) = @ARGV;
  srand(20261231);
  my @ext = qw(doc PDF xlsx jpg JPEG png mp3 Wav mkv mp4 txt log);
  my @dirs = ("");
  # Folders three levels deep, some with spaces and names beyond ASCII, some empty of matches.
  for my $a (0 .. 5) {
    my $da = $a == 2 ? "sp ace $a" : $a == 4 ? "caf\xc3\xa9 $a" : "d$a";
    push @dirs, $da;
    for my $b (0 .. int(rand(4))) {
      push @dirs, "$da/s$b";
      push @dirs, "$da/s$b/deep" if rand() < 0.4;
    }
  }
  for my $d (@dirs) {
    mkdir "$root/$d" or die "$root/$d: $!" if $d ne "";
    mkdir $root if $d eq "";
    for my $i (0 .. int(rand(9))) {
      my $e = $ext[int(rand(@ext))];
      open(my $f, ">", "$root/$d/f$i.$e") or die;
      print $f "x" x int(rand(5000));
      close $f;
    }
  }
' "$root"

# ------------------------------------------------------------------------------ the count made here
# "Category<TAB>count<TAB>bytes<TAB>folder/" for the N folders with the most bytes of each
# category: most bytes, then most files, then the folder's bytes in order.
expected() {
  local n=$1
  find "$root" -type f -printf '%s\t%h\t%f\n' | perl -e '
    use strict;
    my ($root, $n) = @ARGV;
    my %cat;
    $cat{$_} = "Documents" for qw(doc docx xls xlsx ppt pptx pdf odf rtf pst ost qbb qdb);
    $cat{$_} = "Images" for qw(jpg jpeg png bmp gif psd tiff);
    $cat{$_} = "Music" for qw(mp3 wav wma aac mpa m4a aiff aif aifc);
    $cat{$_} = "Video" for qw(avi 3gp flv mkv mov mp4 mpg wmv m4v);
    my (%bytes, %count);
    while (my $line = <STDIN>) {
      chomp $line;
      my ($size, $dir, $name) = split /\t/, $line;
      my ($e) = $name =~ /\.([^.]+)$/ or next;
      my $c = $cat{lc $e} or next;
      # The folder and every folder above it, up to the root.
      for (my $d = $dir; ; $d =~ s{/[^/]*$}{}) {
        $bytes{$c}{"$d/"} += $size;
        $count{$c}{"$d/"} += 1;
        last if $d eq $root;
      }
    }
    for my $c (qw(Documents Images Music Video)) {
      my @f = sort { $bytes{$c}{$b} <=> $bytes{$c}{$a} or $count{$c}{$b} <=> $count{$c}{$a} or $a cmp $b }
              keys %{$bytes{$c} // {}};
      splice(@f, $n) if @f > $n;
      print "$c\t$count{$c}{$_}\t$bytes{$c}{$_}\t$_\n" for @f;
    }
  ' "$root" "$n"
}

# The same lines from the scanner's JSON.
from_json() {
  perl -MJSON::PP -e '
    local $/; my $j = JSON::PP->new->utf8->decode(<STDIN>);
    binmode STDOUT, ":utf8";
    for my $c (@{$j->{categories}}) {
      print "$c->{name}\t$_->{count}\t$_->{bytes}\t$_->{path}\n" for @{$c->{folders}};
    }'
}

# The same lines from the text summary: the section of each category, then its lines.
from_text() {
  perl -ne '
    if (/^Folders with the most (\w+):$/) { $c = $1; next }
    next unless defined $c && /^\s+(\S+ \S+)\s+(\d+)  (.*)$/;
    print "$c\t$2\t$3\n";'
}

compare() {  # label expected actual
  if [ "$2" != "$3" ]; then
    fail "$1"
    diff <(echo "$2") <(echo "$3") || true
  fi
}

[ -n "$(expected 3)" ] || { echo "FAIL: the generated tree has no matching file"; exit 1; }
for n in 1 3 1000; do
  want=$(expected "$n")
  got=$("$SCAN" --root "$root" --folders "$n" --json | from_json)
  compare "--folders $n --json against the count made here" "$want" "$got"
  got=$("$SCAN" --root "$root" --folders "$n" --lists "$work/lists" --json | from_json)
  compare "--folders $n with --lists: the same folders" "$want" "$got"
  # The text summary: the same folders, in the same order (count and path; bytes as size texts).
  want_text=$(printf '%s\n' "$want" | awk -F'\t' '{print $1 "\t" $2 "\t" $4}')
  got=$("$SCAN" --root "$root" --folders "$n" | from_text)
  compare "--folders $n: the text summary's folders" "$want_text" "$got"
done

# Every folder of a category once --folders is large: the root's figure is the category's total.
total_json=$("$SCAN" --root "$root" --folders 1 --json)
for c in Documents Images Music Video; do
  line=$(printf '%s' "$total_json" | perl -MJSON::PP -e '
    local $/; my $j = decode_json(<STDIN>);
    for (@{$j->{categories}}) { next unless $_->{name} eq $ARGV[0];
      my $f = $_->{folders}[0]; print "$_->{count} $_->{bytes} ", ($f ? "$f->{count} $f->{bytes} $f->{path}" : "none"), "\n" }' "$c")
  read -r count bytes fcount fbytes fpath <<<"$line"
  if [ "$count" -gt 0 ]; then
    compare "$c: the first folder is the root with the category's total" "$count $bytes $root/" "$fcount $fbytes $fpath"
  else
    compare "$c: no folder without files" "none" "$fcount"
  fi
done

# Without --folders nothing about folders is printed.
if "$SCAN" --root "$root" --json | grep -q '"folders"'; then fail "folders in the JSON without --folders"; fi
if "$SCAN" --root "$root" | grep -q '^Folders with the most'; then fail "folders in the text without --folders"; fi

# A count that is none is a usage error.
for bad in 0 -1 x 1x 9999999 ""; do
  set +e
  "$SCAN" --root "$root" --folders="$bad" >/dev/null 2>"$work/err"
  rc=$?
  set -e
  [ "$rc" = 2 ] || fail "--folders=$bad: exit status $rc, not 2"
  grep -q '^Usage: quorvex-scan' "$work/err" || fail "--folders=$bad: no usage on standard error"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "quorvex-scan --folders: every check passed"
