#!/usr/bin/env bash
# Makes the Debian package of a build folder (`cpack -G DEB`) and checks it:
# its file list and modes (dpkg-deb -c), its control fields and that its
# Depends name the package of every library the binary links (dpkg-deb -f),
# what its files hold (the MIME package left to shared-mime-info's trigger),
# and lintian's verdict (no error; warnings are listed).
# Usage: packaging/check-deb.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
for tool in cpack dpkg-deb dpkg-shlibdeps lintian man; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing"; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

rm -f "$build"/fileclerk_*.deb
(cd "$build" && cpack -G DEB >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log"; exit 1; }
debs=("$build"/fileclerk_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single package: ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "package: $deb"

# The files, their owners and modes.
dpkg-deb -c "$deb" >"$tmp/contents"
cat "$tmp/contents"
expected="./usr/bin/fileclerk
./usr/share/bash-completion/completions/fileclerk
./usr/share/doc/fileclerk/README.md
./usr/share/doc/fileclerk/changelog.gz
./usr/share/doc/fileclerk/copyright
./usr/share/fileclerk/fileclerk.magic
./usr/share/man/man1/fileclerk.1.gz
./usr/share/mime/packages/fileclerk.xml
./usr/share/zsh/vendor-completions/_fileclerk"
actual=$(awk '$1 !~ /^d/ { print $6 }' "$tmp/contents" | sort)
[ "$actual" = "$expected" ] || { diff <(echo "$expected") <(echo "$actual") || true; fail "file list (- expected, + packed)"; }
while read -r mode owner _ _ _ path _; do
  [ "$owner" = root/root ] || fail "$path belongs to $owner"
  case $mode:$path in
    d*) want=drwxr-xr-x ;;
    *:./usr/bin/fileclerk) want=-rwxr-xr-x ;;
    *) want=-rw-r--r-- ;;
  esac
  [ "$mode" = "$want" ] || fail "$path has mode $mode, not $want"
done <"$tmp/contents"

# The control fields.
version=$(sed -n 's/^project(fileclerk VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = fileclerk ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is $(field Architecture)"
[ "$(field Section)" = utils ] || fail "Section is $(field Section)"
[[ $(field Maintainer) == *"<"*@*">" ]] || fail "Maintainer '$(field Maintainer)' has no address"
[ "$(field Description | wc -l)" -ge 5 ] || fail "the Description has no long part"
depends=$(field Depends)
echo "Depends: $depends"
# The package names of Depends, one a line.
depends_names=$(tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }')

# Every library that the binary needs comes from a package named in Depends.
dpkg-deb -x "$deb" "$tmp/root"
binary=$tmp/root/usr/bin/fileclerk
needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || fail "readelf finds no NEEDED library"
grep -qx libsqlite3.so.0 <<<"$needed" || fail "the binary does not link libsqlite3.so.0"
for lib in $needed; do
  path=$(ldd "$binary" | awk -v lib="$lib" '$1 == lib { print $3 }')
  [ -n "$path" ] || { fail "ldd does not find $lib"; continue; }
  owner=""
  for candidate in "$path" "$(readlink -f "$path")" "/usr${path#/usr}" "/usr$path"; do
    owner=$(dpkg -S "$candidate" 2>/dev/null | head -1 | cut -d: -f1) && [ -n "$owner" ] && break
  done
  [ -n "$owner" ] || { fail "no package owns $path ($lib)"; continue; }
  echo "  $lib: $owner"
  grep -Fqx "$owner" <<<"$depends_names" || fail "$lib comes from $owner, which Depends does not name"
done

# What the files hold.
"$binary" --version | grep -qx "fileclerk $version" || fail "the packed program does not say 'fileclerk $version'"
cmp -s "$tmp/root/usr/share/bash-completion/completions/fileclerk" "$source/completions/fileclerk.bash" ||
  fail "the bash completion is not completions/fileclerk.bash"
cmp -s "$tmp/root/usr/share/zsh/vendor-completions/_fileclerk" "$source/completions/_fileclerk" ||
  fail "the zsh completion is not completions/_fileclerk"
cmp -s "$tmp/root/usr/share/doc/fileclerk/copyright" "$source/LICENSE" || fail "copyright is not LICENSE"
cmp -s "$tmp/root/usr/share/fileclerk/fileclerk.magic" "$source/packaging/desktop/fileclerk.magic" ||
  fail "the magic fragment is not packaging/desktop/fileclerk.magic"
cmp -s "$tmp/root/usr/share/mime/packages/fileclerk.xml" "$source/packaging/desktop/fileclerk.xml" ||
  fail "the MIME package is not packaging/desktop/fileclerk.xml"
# shared-mime-info's file trigger rebuilds the MIME database when a package
# puts a file into /usr/share/mime/packages: the package needs no script of
# its own, and ships no database files (mime.cache and the like) either.
grep -qx 'interest-noawait /usr/share/mime/packages' /var/lib/dpkg/info/shared-mime-info.triggers ||
  fail "shared-mime-info has no trigger on /usr/share/mime/packages"
for script in postinst postrm triggers; do
  dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -qx "./$script" && fail "the package has a $script"
done
cmp -s <(gzip -dc "$tmp/root/usr/share/doc/fileclerk/changelog.gz") "$source/packaging/changelog" ||
  fail "changelog.gz is not packaging/changelog"
MANWIDTH=80 man -l "$tmp/root/usr/share/man/man1/fileclerk.1.gz" 2>/dev/null | grep -q '^SYNOPSIS' ||
  fail "man -l does not render the packed manual page"

# lintian, once: no error. Warnings and notes are shown; each one that is
# kept has its reason in the notes of the change that kept it.
lintian --info --display-info --pedantic "$deb" >"$tmp/lintian" 2>&1 || true
grep -E '^[EWIPX]: ' "$tmp/lintian" || echo "lintian: nothing to report"
if grep -Eq '^E: ' "$tmp/lintian"; then
  fail "lintian reports errors"
fi
[ $status -ne 0 ] || echo "package check: passed"
exit $status
