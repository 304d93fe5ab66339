#!/usr/bin/env bash
# record.sh RECORDER [OUTDIR]: records the file table of a fresh NTFS image as the Linux device
# reads it, for the journal walk's tests on every system (tests/journal/data by default).
#
# The image is made by tests/fixtures/make-ntfs-image.sh and filled by populate.sh; RECORDER is
# the record-journal program of a Linux build (build/tests/record-journal). Run once, when the
# tree changes; the recording is committed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
recorder=$1
out=${2:-$here/data}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
rm -f "$out"/enum-*.bin "$out"/journal.txt "$out"/files.txt
QUORVEX_RECORD_OUT=$out NTFS_IMAGE_SIZE=16M \
  bash "$here/../fixtures/make-ntfs-image.sh" "$work/volume.img" "$work/mnt" "$here/populate.sh"
"$recorder" "$work/volume.img" "$out"
