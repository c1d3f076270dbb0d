#!/usr/bin/env bash
# Makes the RPM package of a build folder (`cpack -G RPM`), for Fedora and
# openSUSE, and checks it: its file list, owners and modes (rpm -qlvp), that
# it requires every library the binary links (rpm -qp --requires), what its
# files hold, and rpmlint's verdict with packaging/rpmlint.toml (no error;
# warnings are listed).
# Usage: packaging/check-rpm.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
for tool in cpack rpm rpmbuild rpm2cpio cpio rpmlint readelf; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing"; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

rm -f "$build"/fileclerk-*.rpm
(cd "$build" && cpack -G RPM >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log"; exit 1; }
rpms=("$build"/fileclerk-*.rpm)
[ ${#rpms[@]} -eq 1 ] && [ -f "${rpms[0]}" ] || { echo "FAIL: no single package: ${rpms[*]}"; exit 1; }
package=${rpms[0]}
echo "package: $package"

# The files, and only the folders of its own: those of the manual pages, the
# completions, the documents and the MIME packages belong to other packages.
rpm -qlvp "$package" >"$tmp/contents"
cat "$tmp/contents"
expected="/usr/bin/fileclerk
/usr/share/bash-completion/completions/fileclerk
/usr/share/doc/fileclerk
/usr/share/doc/fileclerk/LICENSE
/usr/share/doc/fileclerk/README.md
/usr/share/fileclerk
/usr/share/fileclerk/fileclerk.magic
/usr/share/man/man1/fileclerk.1.gz
/usr/share/mime/packages/fileclerk.xml
/usr/share/zsh/site-functions/_fileclerk"
actual=$(rpm -qlp "$package" | sort)
[ "$actual" = "$expected" ] || { diff <(echo "$expected") <(echo "$actual") || true; fail "file list (- expected, + packed)"; }
while read -r mode _ owner group _ _ _ _ path; do
  [ "$owner:$group" = root:root ] || fail "$path belongs to $owner:$group"
  case $mode:$path in
    d*) want=drwxr-xr-x ;;
    *:/usr/bin/fileclerk) want=-rwxr-xr-x ;;
    *) want=-rw-r--r-- ;;
  esac
  [ "$mode" = "$want" ] || fail "$path has mode $mode, not $want"
done <"$tmp/contents"

# The header.
version=$(sed -n 's/^project(fileclerk VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
tag() { rpm -qp --qf "%{$1}" "$package"; }
[ "$(tag NAME)" = fileclerk ] || fail "Name is $(tag NAME)"
[ "$(tag VERSION)" = "$version" ] || fail "Version is $(tag VERSION), not $version"
[ "$(tag LICENSE)" = MIT ] || fail "License is $(tag LICENSE)"
[ "$(tag ARCH)" = "$(uname -m)" ] || fail "Arch is $(tag ARCH), not $(uname -m)"
[[ $(tag PACKAGER) == *"<"*@*">" ]] || fail "Packager '$(tag PACKAGER)' has no address"
[ "$(tag DESCRIPTION | wc -l)" -ge 5 ] || fail "the description has no long part"
rpm -qp --changelog "$package" | grep -q -- "- $version-" || fail "the changelog has no entry for $version"

# It requires every library the binary links, in rpm's names of them.
requires=$(rpm -qp --requires "$package")
echo "Requires:"
sed 's/^/  /' <<<"$requires"
mkdir "$tmp/root"
(cd "$tmp/root" && rpm2cpio "$package" | cpio -idm --quiet)
binary=$tmp/root/usr/bin/fileclerk
needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || fail "readelf finds no NEEDED library"
grep -qx libsqlite3.so.0 <<<"$needed" || fail "the binary does not link libsqlite3.so.0"
for lib in $needed; do
  grep -Fxq -e "$lib()(64bit)" -e "$lib()" <<<"$requires" || fail "$lib is not required"
done

# What the files hold.
"$binary" --version | grep -qx "fileclerk $version" || fail "the packed program does not say 'fileclerk $version'"
cmp -s "$tmp/root/usr/share/bash-completion/completions/fileclerk" "$source/completions/fileclerk.bash" ||
  fail "the bash completion is not completions/fileclerk.bash"
cmp -s "$tmp/root/usr/share/zsh/site-functions/_fileclerk" "$source/completions/_fileclerk" ||
  fail "the zsh completion is not completions/_fileclerk"
cmp -s "$tmp/root/usr/share/doc/fileclerk/LICENSE" "$source/LICENSE" || fail "LICENSE differs"
cmp -s "$tmp/root/usr/share/fileclerk/fileclerk.magic" "$source/packaging/desktop/fileclerk.magic" ||
  fail "the magic fragment is not packaging/desktop/fileclerk.magic"
cmp -s "$tmp/root/usr/share/mime/packages/fileclerk.xml" "$source/packaging/desktop/fileclerk.xml" ||
  fail "the MIME package is not packaging/desktop/fileclerk.xml"
cmp -s <(gzip -dc "$tmp/root/usr/share/man/man1/fileclerk.1.gz") "$source/doc/fileclerk.1" ||
  fail "the packed manual page is not doc/fileclerk.1"

# rpmlint: no error. Warnings are shown; rpmlint 2.4 warns
# no-manual-page-for-binary for every package, as it takes the section of a
# manual page for its name.
rpmlint -c "$source/packaging/rpmlint.toml" "$package" >"$tmp/rpmlint" 2>&1 || true
grep -E ': [EW]: ' "$tmp/rpmlint" || echo "rpmlint: nothing to report"
grep -E '[0-9]+ errors' "$tmp/rpmlint" || true
if grep -Eq ': E: ' "$tmp/rpmlint" || ! grep -Eq ' 0 errors' "$tmp/rpmlint"; then
  fail "rpmlint reports errors"
fi
[ $status -ne 0 ] || echo "package check: passed"
exit $status
