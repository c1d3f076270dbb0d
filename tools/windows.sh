#!/usr/bin/env bash
# The Windows build: cross-compiles fileclerk.exe and its tests with
# mingw-w64 into build-windows/ (warnings as errors), runs the tests under
# wine in a wine prefix of its own below that folder (the tests labelled
# "posix" are not built there; no test may be skipped), compares the
# outputs of the Windows build with the Linux build's byte for byte
# (tools/windows-same-bytes.sh; the Linux build is the one in build/, made
# here when missing), checks the vendored SQLite against its upstream
# tarball where the npm registry can be reached, and packs
# build-windows/fileclerk-VERSION-windows-x64.zip.
#   tools/windows.sh [-j N]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
if [ "${1:-}" = "-j" ] && [ -n "${2:-}" ]; then jobs=$2; fi
started=$SECONDS
stage() { echo "== windows: $1 ($((SECONDS - started)) s)"; }

# What the cross build needs, installed only when missing.
packages=(cmake ninja-build g++-mingw-w64-x86-64-posix mingw-w64 binutils-mingw-w64-x86-64
  googletest wine wine64 python3 sqlite3)
missing=()
for pkg in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=build-windows
stage "cross build"
generator=(-G Ninja)
[ ! -f "$build/CMakeCache.txt" ] || generator=()
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DFILECLERK_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"

# The program needs nothing but Windows' own libraries: no DLL of the
# compiler's runtime (libstdc++, libgcc, winpthread) may be imported.
stage "the DLLs fileclerk.exe imports"
dlls=$(x86_64-w64-mingw32-objdump -p "$build/fileclerk.exe" | awk '/DLL Name:/ { print $3 }')
echo "$dlls" | sed 's/^/  /'
allowed='^(KERNEL32|msvcrt|bcrypt|ADVAPI32|SHELL32|USER32|ole32|api-ms-win-[a-z0-9-]+)\.dll$'
if echo "$dlls" | grep -viE "$allowed"; then
  echo "fileclerk.exe imports a DLL that is not Windows' own (above)" >&2
  exit 1
fi

# A wine prefix of the build's own, made once; WINEDEBUG keeps wine's own
# messages out of the outputs that are compared. The wine server of this
# prefix stays up for the whole stage and is stopped at the end.
export WINEPREFIX="$PWD/$build/wineprefix"
export WINEDEBUG=-all
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  stage "a fresh wine prefix"
  wineboot -i >/dev/null 2>&1
fi
wineserver -p
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

stage "the tests under wine"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 \
  --output-junit ctest-junit.xml
python3 tools/no_skips.py "$build/ctest-junit.xml"

stage "the same bytes as the Linux build"
if [ ! -x build/fileclerk ] || [ ! -x build/make-corpus ]; then
  [ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DFILECLERK_WERROR=ON >/dev/null
  cmake --build build -j "$jobs" --target fileclerk make-corpus
fi
bash tools/windows-same-bytes.sh build/fileclerk "$build/fileclerk.exe" build/make-corpus

stage "the vendored SQLite against its upstream tarball"
set +e
bash tools/check-sqlite-vendor.sh
vendor=$?
set -e
if [ "$vendor" -eq 77 ]; then
  echo "(not checked: the registry cannot be reached from here)"
elif [ "$vendor" -ne 0 ]; then
  exit "$vendor"
fi

stage "the release zip"
cmake --build "$build" --target windows-zip
zip=$(ls "$build"/fileclerk-*-windows-x64.zip)
python3 - "$zip" <<'EOF'
import sys, zipfile
names = sorted(zipfile.ZipFile(sys.argv[1]).namelist())
print("\n".join("  " + n for n in names))
base = names[0].split("/")[0]
want = sorted(f"{base}/{n}" for n in ("fileclerk.exe", "README.md", "LICENSE"))
if [n for n in names if not n.endswith("/")] != want:
    sys.exit(f"the zip holds {names}, not {want}")
EOF
echo "$zip"
stage "done"
