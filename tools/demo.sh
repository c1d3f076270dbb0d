#!/usr/bin/env bash
# Builds fileclerk and shows its reports of the sample files in examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target fileclerk
for f in examples/*; do
  [ -f "$f" ] || continue
  case "$f" in *.md) continue ;; esac
  ./build/fileclerk "$f"
done
