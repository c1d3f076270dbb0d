#!/usr/bin/env bash
# `cmake --install` into a temporary folder (DESTDIR), below /usr/local and
# below /usr: the tree holds exactly the program, the manual page, both
# completions where the shells look, the magic and MIME type files, the
# README and the licence; the
# installed program runs, man renders the installed page, and bash and zsh
# find the installed completions.
# Usage: install_tree_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
# Folders that the install makes get the installer's umask, as with install -d.
umask 022
build=$1
source=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

for prefix in /usr/local /usr; do
  dest=$tmp/dest${prefix//\//-}
  DESTDIR=$dest cmake --install "$build" --prefix "$prefix" >"$tmp/log" 2>&1 ||
    { cat "$tmp/log"; fail "cmake --install --prefix $prefix"; continue; }
  root=$dest$prefix
  if [ "$prefix" = /usr ]; then zsh_dir=share/zsh/vendor-completions; else zsh_dir=share/zsh/site-functions; fi
  expected=$(printf '%s\n' bin/fileclerk share/man/man1/fileclerk.1.gz \
    share/bash-completion/completions/fileclerk "$zsh_dir/_fileclerk" \
    share/fileclerk/fileclerk.magic share/mime/packages/fileclerk.xml \
    share/doc/fileclerk/README.md share/doc/fileclerk/LICENSE | sort)
  actual=$(cd "$dest" && find . ! -type d | sed "s|^\.$prefix/||" | sort)
  if [ "$actual" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$actual") || true
    fail "the tree below $prefix (- expected, + installed)"
  fi

  [ -x "$root/bin/fileclerk" ] || fail "$prefix/bin/fileclerk is not executable"
  for f in share/man/man1/fileclerk.1.gz share/doc/fileclerk/README.md share/doc/fileclerk/LICENSE \
    share/bash-completion/completions/fileclerk "$zsh_dir/_fileclerk" \
    share/fileclerk/fileclerk.magic share/mime/packages/fileclerk.xml; do
    mode=$(stat -c %a "$root/$f" 2>/dev/null || echo none)
    [ "$mode" = 644 ] || fail "$prefix/$f has mode $mode, not 644"
  done
  # The folders made by the install get 755 whatever the umask.
  for d in share/doc/fileclerk share/bash-completion/completions "$zsh_dir"; do
    mode=$(stat -c %a "$root/$d" 2>/dev/null || echo none)
    [ "$mode" = 755 ] || fail "$prefix/$d has mode $mode, not 755"
  done

  version=$("$root/bin/fileclerk" --version) || fail "the installed program does not run"
  [[ $version == "fileclerk "* ]] || fail "installed --version says '$version'"
  cmp -s "$root/share/doc/fileclerk/LICENSE" "$source/LICENSE" || fail "LICENSE differs"
  cmp -s "$root/share/doc/fileclerk/README.md" "$source/README.md" || fail "README.md differs"
  cmp -s <(gzip -dc "$root/share/man/man1/fileclerk.1.gz") "$source/doc/fileclerk.1" ||
    fail "the installed manual page is not doc/fileclerk.1"

  # man finds the page by name in the installed tree.
  if ! MANPATH=$root/share/man MANWIDTH=80 man fileclerk 2>/dev/null | grep -q '^SYNOPSIS'; then
    fail "man fileclerk with MANPATH=$prefix/share/man shows no SYNOPSIS"
  fi

  # The shells' own loaders find the completions: bash-completion searches
  # the share folders of XDG_DATA_DIRS, zsh its fpath. The folder below the
  # prefix must be one that Debian's zsh has in its fpath for that prefix.
  loaded=$(XDG_DATA_DIRS=$root/share bash -c '
    source /usr/share/bash-completion/bash_completion
    __load_completion fileclerk && complete -p fileclerk' 2>&1) || true
  [[ $loaded == *"-F _fileclerk fileclerk"* ]] || fail "bash-completion does not load the installed completion: $loaded"
  zsh -fc 'print -l $fpath' | grep -qx "$prefix/$zsh_dir" ||
    fail "$prefix/$zsh_dir is not in zsh's fpath"
  found=$(ZDOTDIR=$tmp zsh -fc "fpath=($root/$zsh_dir \$fpath); autoload -Uz compinit;
    compinit -u -D -d $tmp/zcompdump; print \$_comps[fileclerk]" 2>&1) || true
  [ "$found" = _fileclerk ] || fail "zsh's compinit does not find the installed completion: $found"
done
[ $status -ne 0 ] || echo "install tree: /usr/local and /usr as expected"
exit $status
