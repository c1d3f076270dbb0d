#!/usr/bin/env bash
# Checks that two builds of fileclerk write the same bytes: runs both over a
# corpus in every output mode and compares the sha256 of standard output and
# standard error, and the exit status, mode by mode; then writes the corpus
# into an SQLite database with each (with and without /NOM) and compares the
# databases' `sqlite3 .dump`.
#   bench/compare.sh REFERENCE_BINARY CANDIDATE_BINARY [CORPUS]
# Exits non-zero when any mode differs.
set -uo pipefail
ref=$1
new=$2
corpus=${3:-build-release/corpus}
all=("$corpus"/*)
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
)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# "sha256 of stdout, sha256 of stderr, exit status, stdout size" of one run,
# into the file named by $1
sums() {
  local dest=$1 bin=$2
  shift 2
  local out
  out=$("$bin" "${all[@]}" "$@" 2>"$dest.err" | tee >(wc -c >"$dest.size") | sha256sum | cut -c1-16)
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
# The database of each build, by its dump: the same files must give the same
# rows. The dump holds no time of the run.
dbsums() {
  local dest=$1 bin=$2
  shift 2
  "$bin" "${all[@]}" --sqlite="$dest.db" "$@" 2>"$dest.err"
  local rc=$?
  printf '%s %s %s\n' "$(sqlite3 "$dest.db" .dump | sha256sum | cut -c1-16)" \
    "$(sha256sum <"$dest.err" | cut -c1-16)" "$rc" >"$dest"
}
dbmodes=("" "/NOM")
for i in "${!dbmodes[@]}"; do
  # shellcheck disable=SC2086
  dbsums "$tmp/refdb$i" "$ref" ${dbmodes[$i]} &
  # shellcheck disable=SC2086
  dbsums "$tmp/newdb$i" "$new" ${dbmodes[$i]} &
done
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
