#!/usr/bin/env bash
# Checks that the Windows build (run under wine) writes the same bytes as the
# Linux build: over examples/, a corpus made by make-corpus and a damaged
# copy of it (bench/damage.sh), the report in every mode of
# bench/compare.sh, the CSV, the JSON Lines, the check lines, the status
# lines on standard error and the exit status; the mailbox byte for byte;
# the HTML archive with diff -r (the manifest's inode:time field taken out,
# as it differs between any two runs); the Maildir's messages byte for byte,
# under the same names but for the ":" before their flags, which is "!" on
# Windows; the report of a run on four workers against the Linux build's
# run on one; and the database's rows, read back
# with Python's sqlite3 (tools/same_rows.py: the stored canonical paths are
# compared with the drive and separators of Windows taken back to the
# build machine's, and the folder of each build's run taken off).
#
# Both builds run in folders of their own with the same relative names, so
# that every name they print is the same; the files' times are set to one
# whole second, which both systems store alike.
#   tools/windows-same-bytes.sh LINUX_FILECLERK WINDOWS_FILECLERK_EXE MAKE_CORPUS
# Prints one line per set and mode, "same" or "DIFFER"; exits non-zero when
# any differs. Wine runs with the caller's WINEPREFIX.
set -uo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 LINUX_FILECLERK WINDOWS_FILECLERK_EXE MAKE_CORPUS" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
linux=$(realpath "$1")
windows=$(realpath "$2")
corpus_maker=$(realpath "$3")
export WINEDEBUG=-all

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/examples"
cp "$here"/examples/* "$work/src/examples/"
"$corpus_maker" "$work/src/corpus" --files 100 >/dev/null
bash "$here/bench/damage.sh" "$work/src/corpus" "$work/src/damaged"
find "$work/src" -type f -exec touch -d '2001-02-03 04:05:06 UTC' {} +
for side in linux windows; do cp -a "$work/src" "$work/$side"; done

# Runs one build in its own folder: run SIDE NAME ARGS... leaves NAME.out,
# NAME.err and NAME.rc there.
run() {
  local side=$1 name=$2
  shift 2
  (
    cd "$work/$side" || exit 1
    if [ "$side" = linux ]; then
      "$linux" "$@" >"$name.out" 2>"$name.err"
    else
      wine "$windows" "$@" >"$name.out" 2>"$name.err"
    fi
    echo $? >"$name.rc"
  )
}

modes=("" "/CP437" "/ANSI" "/ANSI /UTF8" "/MAXH" "/MAXH /CP437" "/DB" "/DB /CP437" "/NOW" "/MAP"
  "/NOH" "/NOM" "/M:20 /L:65" "/L:255" "/DB /ISO" "/MAXH /ANSI /NOW" "--json" "--json /NOM"
  "--check" "--check --verbose")
sets=(examples corpus damaged)
status=0
for set in "${sets[@]}"; do
  files=()
  for f in "$work/src/$set"/*; do files+=("$set/$(basename "$f")"); done
  for side in linux windows; do
    for i in "${!modes[@]}"; do
      # shellcheck disable=SC2086  # a mode is several switches
      run "$side" "$set-mode$i" "${files[@]}" ${modes[$i]} &
    done
    run "$side" "$set-sqlite" "${files[@]}" "--sqlite=$set.db" &
    run "$side" "$set-mbox" "${files[@]}" "--mbox=$set.mbox" &
    run "$side" "$set-html" "${files[@]}" "--html=$set-archive" &
    run "$side" "$set-maildir" "${files[@]}" "--maildir=$set-maildir" --seen &
    run "$side" "$set-jobs" "${files[@]}" /DB --jobs 4 &
    wait
  done

  # One line per comparison.
  same() {
    if [ "$2" = 0 ]; then
      printf 'same    %-9s %s\n' "$set" "$1"
    else
      printf 'DIFFER  %-9s %s%s\n' "$set" "$1" "${3:+: $3}"
      status=1
    fi
  }
  # The standard output, the standard error and the exit status of a run.
  runs_equal() {
    local part diff=0
    for part in out err rc; do
      cmp -s "$work/linux/$1.$part" "$work/windows/$1.$part" || diff=1
    done
    echo $diff
  }
  # Which of them differ, for the line that says so.
  differing_parts() {
    local part parts=""
    for part in out err rc; do
      cmp -s "$work/linux/$1.$part" "$work/windows/$1.$part" || parts+="$part "
    done
    [ -n "$parts" ] && printf '%s(windows: rc %s, %s bytes out, err %s)' "$parts" \
      "$(cat "$work/windows/$1.rc")" "$(wc -c <"$work/windows/$1.out")" \
      "$(head -c 120 "$work/windows/$1.err" | tr '\n' ' ')"
  }
  for i in "${!modes[@]}"; do
    diff=$(runs_equal "$set-mode$i")
    if [ "$diff" != 0 ]; then
      # Under load wine now and then fails to start a program at all (no
      # output, a failing status): such a run is made once more, alone.
      # shellcheck disable=SC2086  # a mode is several switches
      run windows "$set-mode$i" "${files[@]}" ${modes[$i]}
      diff=$(runs_equal "$set-mode$i")
    fi
    same "${modes[$i]:-(default)}" "$diff" "$(differing_parts "$set-mode$i")"
  done
  same "--sqlite (run)" "$(runs_equal "$set-sqlite")"
  python3 "$here/tools/same_rows.py" "$work/linux/$set.db" "$work/windows/$set.db" \
    "$work/linux" "$work/windows" >"$work/$set-rows.txt" 2>&1
  same "--sqlite (rows)" $? "$(head -c 300 "$work/$set-rows.txt")"
  same "--mbox (run)" "$(runs_equal "$set-mbox")"
  cmp -s "$work/linux/$set.mbox" "$work/windows/$set.mbox"
  same "--mbox (file)" $?
  same "--html (run)" "$(runs_equal "$set-html")"
  for side in linux windows; do
    manifest="$work/$side/$set-archive/.fileclerk-manifest"
    [ -f "$manifest" ] && sed -i -E 's/ [0-9]+:[0-9]+\.[0-9]+$//' "$manifest"
  done
  differing=$(diff -r -q "$work/linux/$set-archive" "$work/windows/$set-archive" 2>&1)
  [ -z "$differing" ] && [ -d "$work/linux/$set-archive" ]
  same "--html (files)" $? "$(echo "$differing" | head -3 | tr '\n' ' ')"
  same "--maildir (run)" "$(runs_equal "$set-maildir")"
  # Each message: its name (the Linux one with "!" for ":") and its bytes.
  maildir_files() {
    (cd "$work/$1/$set-maildir" && find . -type f | LC_ALL=C sort)
  }
  names_linux=$(maildir_files linux | sed 's/:2,S$/!2,S/')
  names_windows=$(maildir_files windows)
  differing=""
  if [ "$names_linux" != "$names_windows" ] || [ -z "$names_windows" ]; then
    differing="the names differ"
  else
    while IFS= read -r name; do
      cmp -s "$work/linux/$set-maildir/${name/\!2,S/:2,S}" "$work/windows/$set-maildir/$name" ||
        differing+="$name "
    done <<<"$names_windows"
  fi
  [ -z "$differing" ]
  same "--maildir (files)" $? "$(echo "$differing" | head -c 200)"
  # Four workers on Windows write what one writes on Linux.
  for part in out err rc; do
    cp "$work/linux/$set-mode6.$part" "$work/linux/$set-jobs1.$part"
    cp "$work/windows/$set-jobs.$part" "$work/windows/$set-jobs1.$part"
  done
  same "/DB --jobs 4" "$(runs_equal "$set-jobs1")"
done
exit $status
