#!/usr/bin/env bash
# Builds fileclerk and shows what it makes of the sample files in examples/:
# the report of each file, the reply tree of the thread, and the export.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
# A build/ made before (by hand, or by tools/test.sh) keeps its generator.
generator=(-G Ninja)
[ ! -f build/CMakeCache.txt ] || generator=()
cmake -S . -B build "${generator[@]}" >/dev/null
cmake --build build --target fileclerk
./build/fileclerk examples/*
echo
echo "\$ fileclerk examples/THREAD.THR /MAP /NOH"
./build/fileclerk examples/THREAD.THR /MAP /NOH
echo
echo "\$ fileclerk examples/FORUM.MSG examples/NEWS.STY /DB"
./build/fileclerk examples/FORUM.MSG examples/NEWS.STY /DB
