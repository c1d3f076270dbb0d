#!/usr/bin/env bash
# The whole-run benchmark: fileclerk over a corpus of every kind of file in
# its main modes, against cat of the same files, output to /dev/null.
#   bench/run.sh [RUNS]        (CORPUS=dir to use another corpus)
# FILECLERK=program times another build of fileclerk over the same corpus
# (built from this tree when not given); SINK=file sends the output of every
# run into a file (replaced by each run) in place of /dev/null.
# Prints the median time of RUNS runs (default 5), the input megabytes per
# second, the ratio to cat, the size of the output (on standard output; the
# archive's pages and the mailbox, which goes to /dev/null, are not counted)
# and the peak memory of each mode.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${BUILD:-build-release}
corpus=${CORPUS:-$build/corpus}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFILECLERK_TESTS=OFF >/dev/null
cmake --build "$build" --target fileclerk make-corpus >/dev/null
if [ ! -d "$corpus" ]; then
  mkdir -p "$corpus"
  "$build/make-corpus" "$corpus" --files 2000 --seed 1
fi
bin=${FILECLERK:-$build/fileclerk}
sink=/dev/null
if [ "${SINK:-null}" = file ]; then
  sink=$(mktemp)
fi
site=$(mktemp -d)
trap 'rm -rf "$site"; [ "$sink" = /dev/null ] || rm -f "$sink"' EXIT
all=("$corpus"/*)
threads=("$corpus"/*.THR)
bytes=$(cat "${all[@]}" | wc -c)
thread_bytes=$(cat "${threads[@]}" | wc -c)

# median of the wall-clock seconds of "$@" over $runs runs
median() {
  local times=()
  for ((i = 0; i < runs; i++)); do
    local start end
    start=$(date +%s.%N)
    "$@" >"$sink" 2>&1 || true
    end=$(date +%s.%N)
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

calc() { awk "BEGIN {print $1}"; }

# peak resident memory in MB of one run of "$@"
peak() {
  /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1 | awk '{printf "%.1f", $1 / 1024}'
}

cat "${all[@]}" >/dev/null  # warm the page cache
cat_all=$(median cat "${all[@]}")
cat_threads=$(median cat "${threads[@]}")

printf '%d files, %.1f MB (%d thread files, %.1f MB); median of %d runs; output to %s\n\n' \
  "${#all[@]}" "$(calc "$bytes / 1000000")" "${#threads[@]}" "$(calc "$thread_bytes / 1000000")" \
  "$runs" "${SINK:-null}"
printf '| mode | files | seconds | MB/s | x cat | output MB | peak MB |\n'
printf '|---|---|---|---|---|---|---|\n'
row() {
  local name=$1 set=$2 base=$3 size=$4
  shift 4
  local t out
  t=$(median "$@")
  out=$("$@" 2>/dev/null | wc -c)
  printf '| %s | %s | %.3f | %.0f | %.2f | %.1f | %s |\n' "$name" "$set" "$t" \
    "$(calc "$size / 1000000 / $t")" "$(calc "$t / $base")" "$(calc "$out / 1000000")" \
    "$(peak "$@")"
}
row "cat" all "$cat_all" "$bytes" cat "${all[@]}"
row "report (UTF-8)" all "$cat_all" "$bytes" "$bin" "${all[@]}"
row "/CP437" all "$cat_all" "$bytes" "$bin" "${all[@]}" /CP437
row "/MAXH" all "$cat_all" "$bytes" "$bin" "${all[@]}" /MAXH
row "/DB" all "$cat_all" "$bytes" "$bin" "${all[@]}" /DB
row "--check" all "$cat_all" "$bytes" "$bin" "${all[@]}" --check
row "/NOW" all "$cat_all" "$bytes" "$bin" "${all[@]}" /NOW
row "--json" all "$cat_all" "$bytes" "$bin" "${all[@]}" --json
# The mailbox goes to a file of its own; /dev/null takes it like the output.
row "--mbox" all "$cat_all" "$bytes" "$bin" "${all[@]}" --mbox=/dev/null
# The archive goes to a folder of its own; every run after the first
# replaces the pages of the one before.
row "--html" all "$cat_all" "$bytes" "$bin" "${all[@]}" --html="$site/archive"
# A mailbox file, written under a temporary name and renamed into place; a
# Maildir written afresh each run (a second run over one adds nothing).
row "--mbox (file)" all "$cat_all" "$bytes" "$bin" "${all[@]}" --mbox="$site/box.mbox"
row "--maildir" all "$cat_all" "$bytes" bash -c 'rm -rf "$1"; shift; exec "$@"' _ \
  "$site/Maildir" "$bin" "${all[@]}" --maildir="$site/Maildir"
row "cat" threads "$cat_threads" "$thread_bytes" cat "${threads[@]}"
row "/MAP" threads "$cat_threads" "$thread_bytes" "$bin" "${threads[@]}" /MAP
