#!/usr/bin/env bash
# Builds the fuzz targets with clang (in build-fuzz), writes their seed
# corpora with the file writer, and runs every target for SECONDS seconds,
# as many at a time as there are cores. Prints the executions and the
# findings of each target; exits with 1 when any target found something.
#   fuzz/run.sh SECONDS [TARGET...]
# The grown corpora stay in build-fuzz/corpus/<target>, the findings (crash,
# leak, timeout and out-of-memory inputs) in build-fuzz/findings/<target>
# (those of the run before in build-fuzz/findings-previous/<target>), and
# each finding is also copied into fuzz/regressions/<target>, where every
# test run replays it (see fuzz/regressions/README.md); replay one with
# build-fuzz/fuzz/replay_<target> FILE (or fuzz_<target> FILE).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
bash tools/deps.sh clang-14 libclang-rt-14-dev
shift
targets=("$@")
((${#targets[@]})) || targets=(email forum_message thread story article file database archive mail check
  message_text)
build=build-fuzz
jobs=${FUZZ_JOBS:-$(nproc)}

CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DFILECLERK_FUZZ=ON -DFILECLERK_SANITIZE=ON \
  -DFILECLERK_WERROR=ON -DFILECLERK_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" >/dev/null
rm -rf "$build/seeds"
"$build/fuzz/make-fuzz-seeds" "$build/seeds" >/dev/null

run_target() {
  local name=$1
  # The findings of the run before are kept aside, not counted again.
  if [ -n "$(ls -A "$build/findings/$name" 2>/dev/null)" ]; then
    rm -rf "$build/findings-previous/$name"
    mkdir -p "$build/findings-previous"
    mv "$build/findings/$name" "$build/findings-previous/$name"
  fi
  mkdir -p "$build/corpus/$name" "$build/findings/$name" "$build/logs"
  # The input files and the archive's folder live in memory where they can.
  local tmp=${TMPDIR:-/tmp}
  [ -d /dev/shm ] && [ -w /dev/shm ] && tmp=/dev/shm
  # The database target keeps its databases from input to input; a leak
  # check would scan all they hold after every input.
  local leaks=1
  [ "$name" = database ] && leaks=0
  TMPDIR=$tmp ASAN_OPTIONS=detect_leaks=$leaks:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/fuzz_$name" -detect_leaks=$leaks -max_total_time="$seconds" -max_len=200000 -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$name/" \
    "$build/corpus/$name" "$build/seeds/$name" >"$build/logs/$name.log" 2>&1 || true
}

running=0
for name in "${targets[@]}"; do
  run_target "$name" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-15s %14s %9s %8s\n' target executions corpus findings
for name in "${targets[@]}"; do
  log="$build/logs/$name.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  units=$(ls "$build/corpus/$name" | wc -l)
  findings=$(find "$build/findings/$name" -type f | wc -l)
  printf '%-15s %14s %9s %8s\n' "$name" "${execs:-?}" "$units" "$findings"
  if ((findings > 0)) || [ -z "$execs" ]; then
    status=1
    find "$build/findings/$name" -type f | sed 's/^/  finding: /'
    if ((findings > 0)); then
      mkdir -p "fuzz/regressions/$name"
      cp "$build/findings/$name"/* "fuzz/regressions/$name/"
      echo "  saved in fuzz/regressions/$name"
    fi
    [ -n "$execs" ] || { echo "  $name did not finish; the end of $log:"; tail -20 "$log"; }
  fi
done
exit $status
