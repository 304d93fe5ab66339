#!/usr/bin/env bash
# populate.sh MOUNTPOINT: the tree of the recorded journal (record.sh), made through the ntfs-3g
# mount in the current directory. It lists every regular file it made into
# "$QUORVEX_RECORD_OUT/files.txt" as "<path relative to the root>\t<size>", sorted: what the
# file table must give, taken from the mount, not from our reading of the table.
set -euo pipefail
: "${QUORVEX_RECORD_OUT:?}"

# Nested folders, a file at the root, an empty folder.
mkdir -p Docs/Work/2024 Docs/Empty
printf 'report' > Docs/Work/2024/report.docx
printf 'budget numbers' > Docs/Work/budget.xlsx
printf 'plain text' > Docs/notes.txt
printf 'top' > top.jpg
# Names outside ASCII and outside the BMP.
mkdir -p 'Fotos/Été' '音楽'
printf 'sand and sea' > 'Fotos/Été/plage.jpg'
printf 'melody' > '音楽/曲.mp3'
printf 'smile' > 'Fotos/😀 party.png'
# Names that differ only in case (POSIX names): both are files.
mkdir -p Case
printf 'upper' > Case/Photo.JPG
printf 'lower!' > Case/photo.jpg
# A file deleted and made again: its record comes back with a new sequence number.
mkdir -p Recreated
printf 'first' > Recreated/clip.mp4
rm Recreated/clip.mp4
printf 'second version' > Recreated/clip.mp4
# A folder named like a pattern, with a matching file inside.
mkdir -p 'Album.jpg'
printf 'song' > 'Album.jpg/song.mp3'
# A folder a test excludes.
mkdir -p Excluded/Deeper
printf 'secret' > Excluded/secret.pdf
printf 'deeper' > Excluded/Deeper/more.pdf
# Hard links (every name is a file), a symbolic link and a pipe with matching names (never files).
mkdir -p Links/Sub
printf 'linked picture' > Links/a.png
ln Links/a.png Links/Sub/a-link.png
ln Links/a.png Links/another.gif
ln -s a.png Links/sym.jpg
mkfifo Links/pipe.mp3
# Sizes that are not small: a written file and a sparse one (the stream's size counts).
mkdir -p Video
head -c 100000 /dev/zero > Video/movie.mkv
truncate -s 5000000 Video/sparse.mp4
# Enough names in one folder that the table takes two enumeration requests.
mkdir -p Many
for i in $(seq 1 400); do : > "Many/file-$i.wav"; : > "Many/other-$i.dat"; done

find . -type f -printf '%P\t%s\n' | LC_ALL=C sort > "$QUORVEX_RECORD_OUT/files.txt"
