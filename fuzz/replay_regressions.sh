#!/usr/bin/env bash
# Replays what fuzzing found: every file in a folder <target> inside the
# folders named goes, one process each, through that target's replay
# program (REPLAY_DIR/replay_<target>). ctest runs it on the inputs that
# make-fuzz-seeds --regressions writes and on fuzz/regressions in the tree.
# An input is replayed as it is: for the targets that take their settings
# from the first byte, make-fuzz-seeds writes each input once per setting.
# Fails when an input fails, when a folder names no target, or when there
# was no input at all.
#   fuzz/replay_regressions.sh REPLAY_DIR FOLDER...
set -uo pipefail
replay_dir=${1:?usage: fuzz/replay_regressions.sh REPLAY_DIR FOLDER...}
shift
status=0
count=0
for folder in "$@"; do
  for dir in "$folder"/*/; do
    [ -d "$dir" ] || continue
    target=$(basename "$dir")
    program=$replay_dir/replay_$target
    if [ ! -x "$program" ]; then
      echo "FAILED  $dir: there is no fuzz target $target"
      status=1
      continue
    fi
    while IFS= read -r -d '' input; do
      count=$((count + 1))
      if "$program" "$input" >/dev/null; then
        echo "ok      ${input#"$folder"/}"
      else
        echo "FAILED  $target $input"
        status=1
      fi
    done < <(find "$dir" -type f -print0 | sort -z)
  done
done
if ((count == 0)); then
  echo "no input replayed"
  status=1
fi
echo "$count inputs replayed"
exit $status
