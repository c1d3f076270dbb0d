#!/usr/bin/env bash
# How file(1) and a desktop name the filing-cabinet files: `file -m` with the
# magic fragment, and gio (and xdg-mime) after update-mime-database has
# built a MIME database of the shared-mime-info package in a temporary data
# folder. Every kind of the sample files gets its own name and type; a file of
# an unknown kind, a cut head and a text keep what they were.
# Usage: desktop_test.sh MAKE_EXAMPLES SOURCE_DIR
set -euo pipefail
make_examples=$1
source=$2
magic=$source/packaging/desktop/fileclerk.magic
package=$source/packaging/desktop/fileclerk.xml
for tool in file update-mime-database gio xdg-mime xmllint; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (tools/deps.sh installs it)"; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

mkdir "$tmp/files"
"$make_examples" "$tmp/files" >/dev/null
# Names that no other type claims, so that the content decides.
cp "$tmp/files/MAIL.MSG" "$tmp/files/mail"
cp "$tmp/files/NEWS.STY" "$tmp/files/story"
printf 'VIS000\0\0\0\4and the rest' >"$tmp/files/kind4"
printf 'VIS000\0\0\0' >"$tmp/files/cut"
printf 'VIS000 is how the files begin.\n' >"$tmp/files/note"

# file name: what file -b says : the MIME type (also gio's); "-" for a file
# that is none of the kinds, which must keep what it was without the fragment.
cases="MAIL.MSG:filing-cabinet e-mail:application/x-fileclerk-email
FORUM.MSG:filing-cabinet forum message:application/x-fileclerk-forum-message
THREAD.THR:filing-cabinet forum thread:application/x-fileclerk-forum-thread
ARTICLE.ART:filing-cabinet display article:application/x-fileclerk-display-article
mail:filing-cabinet e-mail:application/x-fileclerk-email
story:filing-cabinet news story:application/x-fileclerk-news-story
kind4:-:-
cut:-:-
note:-:-"

# The fragment alone, and in front of the system's magic.
while IFS=: read -r name says type; do
  [ "$says" != - ] || says=$(file -b -m /usr/share/misc/magic "$tmp/files/$name")
  got=$(file -b -m "$magic:/usr/share/misc/magic" "$tmp/files/$name")
  [ "$got" = "$says" ] || fail "file says '$got' for $name, not '$says'"
  [ "$type" != - ] || type=$(file -b --mime-type -m /usr/share/misc/magic "$tmp/files/$name")
  got=$(file -b --mime-type -m "$magic:/usr/share/misc/magic" "$tmp/files/$name")
  [ "$got" = "$type" ] || fail "file --mime-type says '$got' for $name, not '$type'"
done <<<"$cases"
got=$(file -b -m "$magic:/usr/share/misc/magic" "$tmp/files/NEWS.STY")
[ "$got" = "filing-cabinet news story" ] || fail "file says '$got' for NEWS.STY"

# The package is valid XML, and builds a MIME database that gio reads.
xmllint --noout "$package" || fail "xmllint rejects $package"
mkdir -p "$tmp/data/mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$package" "$tmp/data/mime/packages/"
XDG_DATA_DIRS=$tmp/data update-mime-database "$tmp/data/mime" >"$tmp/log" 2>&1 ||
  { cat "$tmp/log"; fail "update-mime-database"; }
grep -qx 'application/x-fileclerk-email' "$tmp/data/mime/types" || fail "no type in the database"
while IFS=: read -r name _ type; do
  got=$(XDG_DATA_HOME=$tmp/data XDG_DATA_DIRS=$tmp/data gio info -a standard::content-type \
    "$tmp/files/$name" | sed -n 's/^ *standard::content-type: //p')
  if [ "$type" = - ]; then
    [[ $got != application/x-fileclerk-* ]] || fail "gio says '$got' for $name"
  else
    [ "$got" = "$type" ] || fail "gio says '$got' for $name, not '$type'"
  fi
done <<<"$cases"
# The kinds are one family: each is a sub-class of the filing-cabinet file.
for kind in email forum-message forum-thread display-article news-story; do
  grep -qx "application/x-fileclerk-$kind application/x-fileclerk-cabinet" \
    "$tmp/data/mime/subclasses" || fail "$kind is no sub-class of application/x-fileclerk-cabinet"
done
# xdg-mime asks the desktop's own tool, or file(1) where there is no desktop.
got=$(XDG_DATA_HOME=$tmp/data XDG_DATA_DIRS=$tmp/data MAGIC="$magic:/usr/share/misc/magic" \
  xdg-mime query filetype "$tmp/files/THREAD.THR")
[ "$got" = application/x-fileclerk-forum-thread ] || fail "xdg-mime says '$got' for THREAD.THR"
[ $status -ne 0 ] || echo "desktop: file, gio and xdg-mime name every kind"
exit $status
