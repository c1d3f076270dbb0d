#!/usr/bin/env bash
# Builds fileclerk with its tests (warnings as errors) in build/ and runs
# them; a test skipped for want of a tool that tools/deps.sh installs fails
# the run (tools/no_skips.py). A build/ made before, by hand or by
# tools/demo.sh, is built with the generator it was made with.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
generator=(-G Ninja)
[ ! -f build/CMakeCache.txt ] || generator=()
cmake -S . -B build "${generator[@]}" -DFILECLERK_WERROR=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)" --output-junit ctest-junit.xml
python3 tools/no_skips.py build/ctest-junit.xml
