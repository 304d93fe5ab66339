#!/usr/bin/perl
# make-scan-tree.pl DIR DIRS FILES_PER_DIR MATCH_PERCENT
# Builds DIR/tNN/dNNNN/... with DIRS folders of FILES_PER_DIR files each; MATCH_PERCENT of the
# files carry a Documents/Images/Music/Video extension (cycling through them), the rest ".txt"
# and similar. Matching files get sizes 1..4096 bytes; others are empty. Idempotent: an existing
# DIR with the stamp file of the same arguments is left as it is.
use strict;
use warnings;
use File::Path qw(make_path);

my ($dir, $dirs, $per, $pct) = @ARGV;
die "usage: $0 DIR DIRS FILES_PER_DIR MATCH_PERCENT\n" unless defined $pct;
my $stamp = "$dir/.tree-$dirs-$per-$pct";
exit 0 if -e $stamp;
die "$dir exists and is not a tree of these arguments\n" if -e $dir && !-e $stamp;

my @match = qw(doc docx xls pdf rtf jpg jpeg png gif tiff mp3 wav m4a mkv mp4 avi mov);
my @other = qw(txt c h o so html css js json md);
my $every = $pct > 0 ? int(100 / $pct) : 0;
my $n = 0;
for my $d (0 .. $dirs - 1) {
  my $path = sprintf("%s/t%02d/d%05d", $dir, $d % 50, $d);
  make_path($path);
  for my $f (0 .. $per - 1) {
    my ($ext, $size);
    if ($every && $n % $every == 0) {
      $ext = $match[($n / $every) % @match];
      $size = 1 + ($n * 7919) % 4096;
    } else {
      $ext = $other[$n % @other];
      $size = 0;
    }
    my $file = sprintf("%s/f%05d.%s", $path, $f, $ext);
    open(my $fh, '>', $file) or die "$file: $!\n";
    print $fh 'x' x $size if $size;
    close $fh;
    $n++;
  }
}
open(my $s, '>', $stamp) or die; close $s;
