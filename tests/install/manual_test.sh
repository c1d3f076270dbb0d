#!/usr/bin/env bash
# The manual page: mandoc's lint finds nothing above style level, and man-db
# renders it without a warning of groff, with every section a user looks for.
# Usage: manual_test.sh MANPAGE
set -euo pipefail
page=$1
for tool in mandoc man; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (tools/deps.sh installs it)"; exit 1; }
done
status=0

# Style messages are shown but do not fail; a manual page that another page
# refers to and that this machine lacks is no fault of ours, so no manual
# path is searched.
lint=$(MANPATH=/nonexistent mandoc -Tlint -Wstyle "$page" 2>&1) || true
[ -z "$lint" ] || printf '%s\n' "$lint"
if grep -E ': (WARNING|ERROR|UNSUPP|BADARG)' <<<"$lint"; then
  echo "FAIL: mandoc -Tlint reports the lines above"
  status=1
fi
MANPATH=/nonexistent mandoc -Tlint -Wwarning "$page" >/dev/null 2>&1 || {
  echo "FAIL: mandoc -Tlint -Wwarning exits with $?"
  status=1
}

rendered=$(mktemp)
warnings=$(mktemp)
trap 'rm -f "$rendered" "$warnings"' EXIT
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$rendered" 2>"$warnings" || {
  echo "FAIL: man -l exits with $?"
  status=1
}
if [ -s "$warnings" ]; then
  cat "$warnings"
  echo "FAIL: man -l warns"
  status=1
fi
for title in NAME SYNOPSIS DESCRIPTION OPTIONS "CHARACTER SETS" EXPORTS "EXIT STATUS" FILES \
  EXAMPLES BUGS; do
  grep -qx "$title" "$rendered" || { echo "FAIL: no section $title in the rendered page"; status=1; }
done
# Every exit status of the program has its entry.
for code in 0 1 2 3 4 5 99; do
  sed -n '/^EXIT STATUS$/,/^[A-Z]/p' "$rendered" | grep -qE "^ +$code +[A-Z]" ||
    { echo "FAIL: EXIT STATUS has no entry for $code"; status=1; }
done
# No line is wider than the terminal it was laid out for.
width=$(LC_ALL=C.UTF-8 wc -L <"$rendered")
[ "$width" -le 80 ] || { echo "FAIL: lines of $width columns in an 80-column terminal"; status=1; }
[ $status -ne 0 ] || echo "manual page: lint and rendering clean ($(wc -l <"$rendered") lines)"
exit $status
