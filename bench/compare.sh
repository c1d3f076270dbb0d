#!/usr/bin/env bash
# Checks that two builds of fileclerk write the same bytes: runs both over a
# corpus in every output mode (the JSON Lines, with and without /NOM, among
# them) and compares the sha256 of standard output and standard error, and
# the exit status, mode by mode; then writes the corpus with each into an
# SQLite database (with and without /NOM) and compares the databases'
# `sqlite3 .dump`, into a mailbox and compares its bytes, and into an HTML
# archive and compares the two folders with `diff -r`. None of these holds a
# time of the run, so nothing is normalised.
#   bench/compare.sh REFERENCE_BINARY CANDIDATE_BINARY [CORPUS]
# EXTRA="--jobs 8" adds options to every run of the candidate (not of the
# reference), to show that they change no byte.
# Prints one line per mode, "same" or "DIFFER"; exits non-zero when any mode
# differs.
set -uo pipefail
ref=$1
new=$2
corpus=${3:-build-release/corpus}
all=("$corpus"/*)
# shellcheck disable=SC2206  # the extra options are several words
extra=(${EXTRA:-})
# The options of a run of binary $1: the extra ones for the candidate.
extras() {
  if [ "$1" = "$new" ] && [ ${#extra[@]} -gt 0 ]; then printf '%s\n' "${extra[@]}"; fi
}
modes=(
  ""
  "/CP437"
  "/ANSI"
  "/ANSI /UTF8"
  "/MAXH"
  "/MAXH /CP437"
  "/DB"
  "/DB /CP437"
  "/NOW"
  "/MAP"
  "/NOH"
  "/NOM"
  "/M:20 /L:65"
  "/L:255"
  "/DB /ISO"
  "/MAXH /ANSI /NOW"
  "--json"
  "--json /NOM"
)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# "sha256 of stdout, sha256 of stderr, exit status, stdout size" of one run,
# into the file named by $1
sums() {
  local dest=$1 bin=$2
  shift 2
  local out
  local more
  mapfile -t more < <(extras "$bin")
  out=$("$bin" "${all[@]}" "$@" "${more[@]}" 2>"$dest.err" | tee >(wc -c >"$dest.size") | sha256sum | cut -c1-16)
  local rc=${PIPESTATUS[0]}
  wait
  printf '%s %s %s %s\n' "$out" "$(sha256sum <"$dest.err" | cut -c1-16)" "$rc" \
    "$(tr -d ' ' <"$dest.size")" >"$dest"
}
# Every run at once: the runs only read the corpus.
for i in "${!modes[@]}"; do
  # shellcheck disable=SC2086  # a mode is several switches
  sums "$tmp/ref$i" "$ref" ${modes[$i]} &
  # shellcheck disable=SC2086
  sums "$tmp/new$i" "$new" ${modes[$i]} &
done
wait
# The database of each build, by the dump of its schema and of its tables of
# rows, and by what its search index answers: the same files must give the
# same rows and the same hits in the same order. The bytes of the index's own
# tables depend on how it was filled (in one go or commit by commit), so they
# are compared by FTS5's check against the stored texts instead. The dump
# holds no time of the run.
dbsums() {
  local dest=$1 bin=$2
  shift 2
  local more
  mapfile -t more < <(extras "$bin")
  "$bin" "${all[@]}" --sqlite="$dest.db" "$@" "${more[@]}" 2>"$dest.err"
  local rc=$?
  {
    sqlite3 "$dest.db" "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name"
    sqlite3 "$dest.db" ".dump files messages recipients items findings"
    sqlite3 "$dest.db" "INSERT INTO messages_fts(messages_fts, rank) VALUES ('integrity-check', 1)" 2>&1
    for search in uber '"forum reply"' 'NEAR(printer baud, 5)' 'subject:thread' 'libr*' \
      'night NOT disk'; do
      sqlite3 "$dest.db" "SELECT count(*), sum(rowid), group_concat(rowid) FROM (SELECT rowid FROM
        messages_fts WHERE messages_fts MATCH '$search' ORDER BY rank, rowid LIMIT 500)"
    done
  } | sha256sum | cut -c1-16 >"$dest.rows"
  printf '%s %s %s\n' "$(cat "$dest.rows")" "$(sha256sum <"$dest.err" | cut -c1-16)" "$rc" >"$dest"
}
dbmodes=("" "/NOM")
for i in "${!dbmodes[@]}"; do
  # shellcheck disable=SC2086
  dbsums "$tmp/refdb$i" "$ref" ${dbmodes[$i]} &
  # shellcheck disable=SC2086
  dbsums "$tmp/newdb$i" "$new" ${dbmodes[$i]} &
done
# The first 16 digits of the sha256 of a file, "none" when there is none.
sha16() {
  if [ -f "$1" ]; then sha256sum <"$1" | cut -c1-16; else echo none; fi
}
# The mailbox of each build: its sha256, then those of standard output and
# standard error, and the exit status.
mboxsums() {
  local dest=$1 bin=$2
  local more
  mapfile -t more < <(extras "$bin")
  "$bin" "${all[@]}" --mbox="$dest.mbox" "${more[@]}" >"$dest.out" 2>"$dest.err"
  local rc=$?
  printf '%s %s %s %s\n' "$(sha16 "$dest.mbox")" "$(sha16 "$dest.out")" "$(sha16 "$dest.err")" \
    "$rc" >"$dest"
}
mboxsums "$tmp/refmbox" "$ref" &
mboxsums "$tmp/newmbox" "$new" &
# The HTML archive of each build, in the folder $dest.html: the number of its
# files, the sha256 of standard output and standard error, and the exit
# status; the folders themselves are compared below with diff -r.
htmlsums() {
  local dest=$1 bin=$2
  local more
  mapfile -t more < <(extras "$bin")
  "$bin" "${all[@]}" --html="$dest.html" "${more[@]}" >"$dest.out" 2>"$dest.err"
  local rc=$?
  # The manifest ends each line in the page's inode and time, which differ
  # between any two runs: the folders are compared without them.
  local manifest="$dest.html/.fileclerk-manifest"
  if [ -f "$manifest" ]; then
    sed -E 's/ [0-9]+:[0-9]+\.[0-9]+$//' "$manifest" >"$manifest.cmp" && mv "$manifest.cmp" "$manifest"
  fi
  printf '%s files %s %s %s\n' "$(find "$dest.html" -type f 2>/dev/null | wc -l)" \
    "$(sha16 "$dest.out")" "$(sha16 "$dest.err")" "$rc" >"$dest"
}
htmlsums "$tmp/refhtml" "$ref" &
htmlsums "$tmp/newhtml" "$new" &
wait
status=0
for i in "${!dbmodes[@]}"; do
  mode="--sqlite ${dbmodes[$i]}"
  a=$(cat "$tmp/refdb$i")
  b=$(cat "$tmp/newdb$i")
  if [ "$a" = "$b" ]; then
    printf 'same    %-18s %s\n' "$mode" "$a"
  else
    printf 'DIFFER  %-18s ref %s / new %s\n' "$mode" "$a" "$b"
    status=1
  fi
done
a=$(cat "$tmp/refmbox")
b=$(cat "$tmp/newmbox")
if [ "$a" = "$b" ]; then
  printf 'same    %-18s %s\n' "--mbox" "$a"
else
  printf 'DIFFER  %-18s ref %s / new %s\n' "--mbox" "$a" "$b"
  status=1
fi
a=$(cat "$tmp/refhtml")
b=$(cat "$tmp/newhtml")
# One line for every file that differs or is in one folder only.
differing=$(diff -r -q "$tmp/refhtml.html" "$tmp/newhtml.html" 2>&1 | wc -l)
if [ "$a" = "$b" ] && ((differing == 0)); then
  printf 'same    %-18s %s\n' "--html" "$a"
else
  printf 'DIFFER  %-18s ref %s / new %s; diff -r: %s files differ\n' "--html" "$a" "$b" \
    "$differing"
  status=1
fi
for i in "${!modes[@]}"; do
  mode=${modes[$i]}
  a=$(cat "$tmp/ref$i")
  b=$(cat "$tmp/new$i")
  if [ "$a" = "$b" ]; then
    printf 'same    %-18s %s\n' "${mode:-(default)}" "$a"
  else
    printf 'DIFFER  %-18s ref %s / new %s\n' "${mode:-(default)}" "$a" "$b"
    status=1
  fi
done
exit $status
