#!/usr/bin/env bash
# Builds a benchmark tree: DIRS directories (default 5,000, in 50 groups) of FILES empty files each
# (default 200), of which 2% carry an extension of the scan categories (jpg, doc, mp3, mkv) and the
# rest everyday extensions that match nothing.
# Usage: bench/make-tree.sh DIR [DIRS] [FILES]   (DIR must not exist; keep it out of the repository)
set -euo pipefail
dir=${1:?usage: make-tree.sh DIR [DIRS] [FILES]}
dirs=${2:-5000}
files=${3:-200}
[ -e "$dir" ] && { echo "$dir exists; remove it first" >&2; exit 1; }
mkdir -p "$dir"
cd "$dir"

groups=50
per_group=$(( (dirs + groups - 1) / groups ))
# Per 100 files: 2 matching, 98 not.
other=(txt c h log dat json xml cfg o so py md html css js tmp bak ini sh csv)
made=0
for ((g = 0; g < groups && made < dirs; g++)); do
  for ((d = 0; d < per_group && made < dirs; d++)); do
    sub="group$g/dir$d"
    mkdir -p "$sub"
    names=()
    for ((f = 0; f < files; f++)); do
      case $(( f % 100 )) in
        17) ext=$([ $(( f / 100 % 2 )) -eq 0 ] && echo jpg || echo DOC) ;;
        61) ext=$([ $(( f / 100 % 2 )) -eq 0 ] && echo mp3 || echo mkv) ;;
        *) ext=${other[$(( f % ${#other[@]} ))]} ;;
      esac
      names+=("$sub/file$f.$ext")
    done
    touch "${names[@]}"
    made=$((made + 1))
  done
done
echo "$dir: $made directories, $((made * files)) files, $((made * files * 2 / 100)) matching"
