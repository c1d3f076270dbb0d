#!/usr/bin/env bash
# Installs the Debian packages that building and testing fileclerk need, and
# only those that are missing. Extra package names may be given as arguments.
set -euo pipefail

# The tests of the manual page run mandoc and man, and bash and zsh in tmux,
# from python3 scripts; libssl-dev brings libcrypto for the SHA-256 digests
# of the database and the mailbox's Message-IDs. The outputs are read back
# by the programs their users read them with, and every one of those is
# here, so that no test is skipped on a fresh machine: chromium and tidy (the
# HTML archive), neomutt and jq (the mailbox, the JSON Lines), sqlite3 and
# sqlite-utils (the database), script(1) of bsdutils (runs on a terminal),
# file, shared-mime-info, xdg-utils and gio of libglib2.0-bin (the magic and
# MIME type files), git (what the README's examples leave is ignored),
# Dovecot (serves the Maildir and imports the mailbox), PostgreSQL and
# pgloader (the database, the CSV and the JSON Lines loaded into a server).
packages=(cmake ninja-build g++ libgtest-dev libsqlite3-dev sqlite3 libssl-dev
  python3 mandoc man-db bash-completion zsh tmux
  chromium tidy neomutt jq sqlite-utils bsdutils
  file shared-mime-info xdg-utils libglib2.0-bin git
  dovecot-imapd postgresql pgloader
  "$@")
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

# html-validate checks the archive's pages: the npm package pinned in
# tests/export/web, installed there from the npm registry when missing (npm
# from Debian when the machine has none).
if ! command -v npm >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends npm
fi
web="$(dirname "$0")/../tests/export/web"
if [ ! -x "$web/node_modules/.bin/html-validate" ]; then
  npm ci --prefix "$web" --no-audit --no-fund --loglevel=error
fi
