#!/usr/bin/env bash
# neomutt opens a mailbox of the mbox export in a tmux session, with a HOME
# and a folder of this test's own so that it asks nothing, and its index
# shows the messages threaded: the replies of a thread under their parents at
# the depth of their place in the reply tree, and a forum message's file
# under the file of the message it replies to, and e-mails under the e-mails
# they answer. Then its pager shows a body of lines too long for a message
# (flowed) reflowed to the width it is set to.
#   neomutt_threads.sh FILECLERK MAKE_MAIL_FIXTURES
set -euo pipefail
fileclerk=$1
fixtures=$2
if ! command -v neomutt >/dev/null || ! command -v tmux >/dev/null; then
  echo "neomutt or tmux is not installed"
  exit 77
fi
tmp=$(mktemp -d)
socket="fileclerk-neomutt-$$"
# The pager gets a server of its own: one still going away on the first
# socket would take a new session there with it.
pager_socket="fileclerk-neomutt-pager-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  tmux -L "$pager_socket" kill-server 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

mkdir -p "$tmp/home/Mail" "$tmp/in"
"$fixtures" "$tmp/in"
box="$tmp/home/Mail/sample.mbox"
"$fileclerk" "$tmp/in/KEEL2.FRM" "$tmp/in/DINGHY.THR" "$tmp/in/KEEL1.FRM" \
  "$tmp/in/MAILA.MSG" "$tmp/in/MAILB.MSG" "$tmp/in/MAILC.MSG" "$tmp/in/MAILD.MSG" \
  "$tmp/in/MAILE.MSG" --mbox="$box" 2>/dev/null

cat >"$tmp/home/.neomuttrc" <<CONFIG
set folder = "$tmp/home/Mail"
set spoolfile = "$box"
set mbox = "$box"
set record = ""
set postponed = ""
set header_cache = ""
set mbox_type = mbox
set use_threads = threads
set sort = last-date-received
set sort_aux = date
set ascii_chars = yes
set hide_thread_subject = no
set index_format = "%-12.12n %s"
set help = no
set mark_old = no
set move = no
set quit = yes
set wait_key = no
CONFIG

HOME="$tmp/home" tmux -L "$socket" -f /dev/null new-session -d -x 120 -y 30 \
  "env HOME='$tmp/home' TERM=xterm neomutt -n -F '$tmp/home/.neomuttrc' -R -f '$box'"
screen=""
for _ in $(seq 1 100); do
  screen=$(tmux -L "$socket" capture-pane -p 2>/dev/null || true)
  if grep -q "Eve Ellis" <<<"$screen" && grep -q "Forum Author" <<<"$screen" &&
    grep -q "Eli Lost" <<<"$screen"; then break; fi
  sleep 0.1
done
echo "$screen"

fail=0
# The column where the tree arrow of an author's line begins, -1 without one.
# The names are padded to one width, so the column is the depth.
depth() {
  local line
  line=$(grep -m1 "$1" <<<"$screen" || true)
  if [ -z "$line" ]; then
    echo "missing"
    return
  fi
  if [[ "$line" == *"->"* ]]; then
    local before=${line%%"->"*}
    echo "${#before}"
  else
    echo "-1"
  fi
}
expect() {  # expect WHAT LEFT OP RIGHT
  if ! [ "$2" != missing ] || ! [ "$4" != missing ] || ! [ "$2" "$3" "$4" ]; then
    echo "FAIL: $1 ($2 $3 $4)"
    fail=1
  fi
}
ann=$(depth "Ann Archer")
ben=$(depth "Ben Baker")
cid=$(depth "Cid Carter")
dan=$(depth "Dan Dunn")
eve=$(depth "Eve Ellis")
expect "the first message of the thread is a root" "$ann" -eq -1
expect "a reply to the first is under it" "$ben" -ge 0
expect "a reply to a reply is deeper" "$cid" -gt "$ben"
expect "two replies to one message are at one depth" "$dan" -eq "$ben"
expect "the reply to the second reply is deeper" "$eve" -gt "$dan"
expect "the repeated id is left out" "$(grep -c "Ben Baker" <<<"$screen")" -eq 1
# E-mails under the e-mails their files name as the ones they answer, also
# below one that answers an e-mail the mailbox does not hold.
expect "an e-mail that answers none is a root" "$(depth "Ann Moor")" -eq -1
expect "an e-mail reply is under it" "$(depth "Bob Moor")" -ge 0
expect "the reply to the e-mail reply is deeper" "$(depth "Cat Moor")" -gt "$(depth "Bob Moor")"
expect "a reply to the reply to a missing e-mail is deeper" "$(depth "Eli Lost")" -gt \
  "$(depth "Dee Lost")"
# The forum reply, written first, is threaded under its parent's file.
reply=$(grep -m1 "Re: Keel bolts" <<<"$screen" || true)
root=$(grep "Keel bolts" <<<"$screen" | grep -v "Re: " || true)
if [[ "$reply" != *"->"* ]] || [ -z "$root" ] || [[ "$root" == *"->"* ]]; then
  echo "FAIL: the forum reply is not threaded under its parent"
  fail=1
fi

# The flowed body in the pager, reflowed to 40 columns: its words fill
# lines of 30 to 40 columns, where the file's lines are some 78 bytes long.
flowed="$tmp/home/Mail/flowed.mbox"
"$fileclerk" "$tmp/in/LONGLINE.MSG" --mbox="$flowed" 2>/dev/null
grep -q "format=flowed" "$flowed" || { echo "FAIL: the long lines are not flowed"; fail=1; }
cat >>"$tmp/home/.neomuttrc" <<CONFIG
set reflow_text = yes
set reflow_wrap = 40
set pager_index_lines = 0
set markers = no
ignore *
CONFIG
tmux -L "$socket" kill-server 2>/dev/null || true
socket=$pager_socket
HOME="$tmp/home" tmux -L "$socket" -f /dev/null new-session -d -x 120 -y 30 \
  "env HOME='$tmp/home' TERM=xterm neomutt -n -F '$tmp/home/.neomuttrc' -R -f '$flowed'"
for _ in $(seq 1 100); do
  screen=$(tmux -L "$socket" capture-pane -p 2>/dev/null || true)
  if grep -q "Long Liner" <<<"$screen"; then break; fi
  sleep 0.1
done
tmux -L "$socket" send-keys Enter
for _ in $(seq 1 100); do
  screen=$(tmux -L "$socket" capture-pane -p 2>/dev/null || true)
  if grep -q "^word" <<<"$screen"; then break; fi
  sleep 0.1
done
echo "$screen"
widths=$(grep "^word" <<<"$screen" | head -n 10 |
  while IFS= read -r line; do LC_ALL=C.UTF-8 bash -c 'echo ${#1}' _ "$line"; done)
if [ -z "$widths" ]; then
  echo "FAIL: the pager shows no body"
  fail=1
fi
for w in $widths; do
  if [ "$w" -gt 40 ] || [ "$w" -lt 30 ]; then
    echo "FAIL: a reflowed line is $w columns wide"
    fail=1
  fi
done

if [ "$fail" -eq 0 ]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed"; fi
exit "$fail"
