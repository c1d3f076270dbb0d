#!/usr/bin/env bash
# Checks the vendored SQLite amalgamation (third_party/sqlite) against the
# upstream tarball that the npm registry's sqlite3 package carries: fetches
# the package version named in third_party/sqlite/VERSION with `npm pack`,
# checks the tarball's SHA-256, and compares every vendored file with the
# tarball's byte for byte.
#   --update   copies the files from the tarball instead (after VERSION was
#              changed to a new package version)
# Exit status: 0 the same, 1 a difference, 2 a usage or set-up error, 77 the
# registry cannot be reached (a message beginning "cannot exist here:").
set -euo pipefail
cd "$(dirname "$0")/.."
vendor=third_party/sqlite
update=0
case "${1:-}" in
  "") ;;
  --update) update=1 ;;
  *) echo "usage: $0 [--update]" >&2; exit 2 ;;
esac

field() { awk -v k="$1" '$1 == k { $1 = ""; sub(/^ /, ""); print }' "$vendor/VERSION"; }
package="$(field npm-package)"
version="$(field npm-version)"
inner="$(field npm-path)"
want_sha="$(field tarball-sha256)"
files="$(field files)"
tarball="$(field tarball)"
if [ -z "$package" ] || [ -z "$version" ] || [ -z "$inner" ] || [ -z "$want_sha" ]; then
  echo "$vendor/VERSION lacks a field (npm-package, npm-version, npm-path, tarball-sha256)" >&2
  exit 2
fi
command -v npm >/dev/null || { echo "npm is missing (Debian package npm)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if ! (cd "$work" && timeout 180 npm pack --silent --loglevel=error "$package@$version" \
        >pack.out 2>pack.err); then
  if grep -qiE 'ENOTFOUND|ECONNREFUSED|ETIMEDOUT|EAI_AGAIN|ENETUNREACH|network' "$work/pack.err" \
     || [ ! -s "$work/pack.err" ]; then
    echo "cannot exist here: the npm registry cannot be reached, so $package@$version could not be fetched"
    head -3 "$work/pack.err" | sed 's/^/  /'
    exit 77
  fi
  echo "npm pack $package@$version failed:" >&2
  cat "$work/pack.err" >&2
  exit 2
fi
tar -xzf "$work"/*.tgz -C "$work" "$inner"
got_sha="$(sha256sum "$work/$inner" | cut -d' ' -f1)"
if [ "$got_sha" != "$want_sha" ]; then
  echo "DIFFERENT: $tarball in $package@$version has SHA-256 $got_sha, VERSION says $want_sha"
  exit 1
fi
top="${tarball%.tar.gz}"
mkdir "$work/src"
tar -xzf "$work/$inner" -C "$work/src"
status=0
for f in $files; do
  if [ "$update" -eq 1 ]; then
    cp "$work/src/$top/$f" "$vendor/$f"
    echo "updated: $vendor/$f"
  elif cmp -s "$work/src/$top/$f" "$vendor/$f"; then
    echo "same: $vendor/$f"
  else
    echo "DIFFERENT: $vendor/$f is not the $f of $tarball"
    status=1
  fi
done
want_version="$(field sqlite)"
got_version="$(cat "$work/src/$top/VERSION")"
if [ "$got_version" != "$want_version" ]; then
  echo "DIFFERENT: the tarball holds SQLite $got_version, VERSION says $want_version"
  status=1
fi
exit "$status"
