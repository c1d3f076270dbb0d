#!/usr/bin/env bash
# The whole-run benchmark: fileclerk over a corpus of every kind of file in
# its main modes, against cat of the same files, output to /dev/null.
#   bench/run.sh [RUNS]        (CORPUS=dir to use another corpus; SMALL=N adds
#                              the database rows for N small files and the peak
#                              memory of every mode over them, in one folder and
#                              in a tree; DATABASE_ONLY=1 gives the database rows
#                              alone, MEMORY_ONLY=1 with SMALL=N the memory alone,
#                              NO_DATABASE=1 leaves the database rows out)
# FILECLERK=program (or BIN=program) times another build of fileclerk over
# the same corpus (built from this tree when not given); SINK=file sends the
# output of every run into a file (replaced by each run) in place of
# /dev/null.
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
bin=${FILECLERK:-${BIN:-$build/fileclerk}}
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
if [ -z "${DATABASE_ONLY:-}${MEMORY_ONLY:-}" ]; then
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

# The workers: the report and the CSV on 1, 2, 4 and 8 of them (JOBS="1 3"
# for others), against cat, and the peak memory. The rows above run with the
# program's default, one worker per core. Left out for a build without
# --jobs.
if "$bin" --list-options 2>/dev/null | grep -q -- '^--jobs'; then
  printf '\n| workers | report s | x cat | /DB s | x cat | peak MB report / /DB |\n'
  printf '|---|---|---|---|---|---|\n'
  for n in ${JOBS:-1 2 4 8}; do
    t_report=$(median "$bin" "${all[@]}" --jobs "$n")
    t_csv=$(median "$bin" "${all[@]}" /DB --jobs "$n")
    printf '| %s | %.3f | %.2f | %.3f | %.2f | %s / %s |\n' "$n" "$t_report" \
      "$(calc "$t_report / $cat_all")" "$t_csv" "$(calc "$t_csv / $cat_all")" \
      "$(peak "$bin" "${all[@]}" --jobs "$n")" "$(peak "$bin" "${all[@]}" /DB --jobs "$n")"
  done
fi
fi

# The database against the CSV written into a file (on the same file system
# as the database): the first import into a new database, a re-run over the
# unchanged files, a refresh of them, a refresh after every file changed
# (made so by the stored digests: every file is read again and its rows
# replaced), SQLite's writes into temporary files during a first import
# (strace), the size after the first import, after 16 refreshes of the
# unchanged files and after 1 and 16 refreshes of changed ones, and the peak
# memory of each.
# temp_writes CMD...: the MB that CMD writes into SQLite's temporary files
temp_writes() {
  if ! command -v strace >/dev/null; then
    echo "-"
    return
  fi
  strace -f -e trace=openat,close,write,pwrite64 -o "$site/trace" "$@" >/dev/null 2>&1 || true
  python3 - "$site/trace" <<'PY'
import re, sys
open_fds, total = set(), 0
for line in open(sys.argv[1], errors="replace"):
    m = re.search(r"openat\(.*etilqs.*= (\d+)$", line)
    if m:
        open_fds.add(m.group(1))
        continue
    m = re.search(r"close\((\d+)\)", line)
    if m:
        open_fds.discard(m.group(1))
        continue
    m = re.search(r"p?write(?:64)?\((\d+),.*= (\d+)$", line)
    if m and m.group(1) in open_fds:
        total += int(m.group(2))
print(f"{total / 1e6:.1f}")
PY
}
database_rows() {  # database_rows LABEL FILES...
  local label=$1
  shift
  local db="$site/bench.db" csv="$site/bench.csv" t_csv t_first t_again t_refresh t_changed sizes=""
  local changed=(sh -c 'sqlite3 "$1" "UPDATE files SET sha256 = '"'changed'"'"; shift; exec "$@"' - "$db")
  t_csv=$(median "$bin" "$@" /DB /O:"$csv")
  t_first=$(median sh -c 'rm -f "$1" "$1-wal" "$1-shm"; shift; exec "$@"' - "$db" "$bin" "$@" \
    --sqlite="$db")
  local first_peak first_size
  rm -f "$db" "$db-wal" "$db-shm"
  first_peak=$(peak "$bin" "$@" --sqlite="$db")
  first_size=$(calc "$(stat -c %s "$db") / 1000000")
  t_again=$(median "$bin" "$@" --sqlite="$db")
  t_refresh=$(median "$bin" "$@" --sqlite="$db" --refresh)
  for ((k = 0; k < 16; k++)); do "$bin" "$@" --sqlite="$db" --refresh >/dev/null 2>&1 || true; done
  sizes=$(calc "$(stat -c %s "$db") / 1000000")
  local again_peak refresh_peak changed_peak nom_peak temp size_changed1 size_changed16
  again_peak=$(peak "$bin" "$@" --sqlite="$db")
  refresh_peak=$(peak "$bin" "$@" --sqlite="$db" --refresh)
  changed_peak=$(peak "${changed[@]}" "$bin" "$@" --sqlite="$db" --refresh)
  size_changed1=$(calc "$(stat -c %s "$db") / 1000000")
  t_changed=$(median "${changed[@]}" "$bin" "$@" --sqlite="$db" --refresh)
  for ((k = runs + 1; k < 16; k++)); do
    "${changed[@]}" "$bin" "$@" --sqlite="$db" --refresh >/dev/null 2>&1 || true
  done
  size_changed16=$(calc "$(stat -c %s "$db") / 1000000")
  rm -f "$db" "$db-wal" "$db-shm"
  nom_peak=$(peak "$bin" "$@" --sqlite="$db" /NOM)
  rm -f "$db" "$db-wal" "$db-shm"
  temp=$(temp_writes "$bin" "$@" --sqlite="$db")
  local csv_peak
  csv_peak=$(peak "$bin" "$@" /DB /O:"$csv")
  printf '| %s | %.3f | %.3f (%.2fx) | %.3f (%.2fx) | %.3f (%.2fx) | %.3f (%.2fx) | %s | %.1f → %.1f; %.1f → %.1f | %s / %s / %s / %s / %s / %s |\n' \
    "$label" "$t_csv" "$t_first" "$(calc "$t_first / $t_csv")" "$t_again" \
    "$(calc "$t_again / $t_csv")" "$t_refresh" "$(calc "$t_refresh / $t_csv")" \
    "$t_changed" "$(calc "$t_changed / $t_csv")" "$temp" \
    "$first_size" "$sizes" "$size_changed1" "$size_changed16" \
    "$csv_peak" "$first_peak" "$again_peak" "$refresh_peak" "$changed_peak" "$nom_peak"
}
if [ -z "${MEMORY_ONLY:-}${NO_DATABASE:-}" ]; then
printf '\n| database | /DB into a file s | first import s (x CSV) | re-run s | --refresh s | --refresh, all changed s | temp writes MB | db MB: first → 16 refreshes; 1 → 16 changed | peak MB: CSV / first / re-run / refresh / changed / /NOM |\n'
printf '|---|---|---|---|---|---|---|---|---|\n'
database_rows "${#all[@]} files" "${all[@]}"
fi
if [ -n "${SMALL:-}" ]; then
  small="$build/corpus-small-$SMALL"
  if [ ! -d "$small" ]; then
    mkdir -p "$small"
    "$build/make-corpus" "$small" --files "$SMALL" --seed 1 --small >/dev/null
  fi
  # Too many names for one command line: the folder's wildcard, expanded by
  # fileclerk itself.
  [ -n "${MEMORY_ONLY:-}${NO_DATABASE:-}" ] || database_rows "$SMALL small files" "$small/*"
  # The same files linked into a tree of 100 x 10 folders, for --recursive.
  tree="$build/corpus-small-$SMALL-tree"
  if [ ! -d "$tree" ]; then
    python3 - "$small" "$tree" <<'PY'
import os, sys
small, tree = sys.argv[1], sys.argv[2]
for k, name in enumerate(sorted(os.listdir(small))):
    folder = os.path.join(tree, "d%02d" % ((k // 1000) % 100), "e%d" % ((k // 100) % 10))
    os.makedirs(folder, exist_ok=True)
    os.link(os.path.join(small, name), os.path.join(folder, name))
PY
  fi
  # memory_row LABEL ARGS...: the peak memory of every mode over ARGS
  memory_row() {
    local label=$1 db="$site/memory.db"
    shift
    local cells=() mode
    for mode in "" /DB --check --json --mbox=/dev/null /MAP; do
      cells+=(" $(peak "$bin" "$@" $mode) ")
    done
    rm -rf "$site/memory-archive"
    cells+=(" $(peak "$bin" "$@" --html="$site/memory-archive") ")
    rm -f "$db" "$db-wal" "$db-shm"
    cells+=(" $(peak "$bin" "$@" --sqlite="$db") / $(peak "$bin" "$@" --sqlite="$db") ")
    rm -f "$db" "$db-wal" "$db-shm"
    cells+=(" $(peak "$bin" "$@" --sqlite="$db" /NOM) ")
    rm -f "$db" "$db-wal" "$db-shm"
    local IFS='|'
    printf '| %s |%s|\n' "$label" "${cells[*]}"
  }
  printf '\n| peak MB, %s small files | report | /DB | --check | --json | --mbox | /MAP | --html | --sqlite first / re-run | /NOM |\n' "$SMALL"
  printf '|---|---|---|---|---|---|---|---|---|---|\n'
  memory_row "one folder" "$small/*"
  memory_row "tree, --recursive" "$tree" --recursive
fi
