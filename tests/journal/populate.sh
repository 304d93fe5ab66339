#!/usr/bin/env bash
# populate.sh MOUNTPOINT: the tree of the recorded journal (record.sh): the NTFS tests' standard
# tree with a smaller "Many" folder (two enumeration requests, not five), made through the ntfs-3g
# mount in the current directory. It lists every regular file it made into
# "$QUORVEX_RECORD_OUT/files.txt" as "<path relative to the root>\t<size>", sorted: what the
# file table must give, as the mount shows it rather than as our reading of the table does.
set -euo pipefail
: "${QUORVEX_RECORD_OUT:?}"
NTFS_TREE_MANY=400 bash "$(cd "$(dirname "$0")" && pwd)/../fixtures/ntfs-standard-tree.sh"
find . -type f -printf '%P\t%s\n' | LC_ALL=C sort > "$QUORVEX_RECORD_OUT/files.txt"
