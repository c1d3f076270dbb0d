#!/usr/bin/env bash
# Makes damaged copies of the files of a corpus, for bench/compare.sh: every
# seventh file cut to a third of its length, every eleventh cut to 300 bytes,
# every thirteenth with a run of zero bytes written into its middle, and
# every seventeenth with garbage behind its end. The other files are copied
# whole. The source corpus is only read.
#   bench/damage.sh SOURCE_DIR DEST_DIR
set -euo pipefail
src=$1
dst=$2
mkdir -p "$dst"
i=0
for f in "$src"/*; do
  i=$((i + 1))
  name=$(basename "$f")
  out="$dst/$name"
  size=$(stat -c %s "$f")
  if ((i % 7 == 0)); then
    head -c $((size / 3)) "$f" >"$out"
  elif ((i % 11 == 0)); then
    head -c 300 "$f" >"$out"
  elif ((i % 13 == 0)); then
    cp "$f" "$out"
    dd if=/dev/zero of="$out" bs=1 seek=$((size / 2)) count=64 conv=notrunc status=none
  elif ((i % 17 == 0)); then
    { cat "$f"; printf 'trailing bytes that are no record\n'; } >"$out"
  else
    cp "$f" "$out"
  fi
done
