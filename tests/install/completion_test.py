#!/usr/bin/env python3
"""The bash and zsh completions, tried as a user meets them: an interactive
shell in tmux, a command line typed and Tab pressed, the screen read back.

Each shell must offer every switch and option that the program lists
(fileclerk --list-options, read by options.py) and no other, a long option
that takes a value with its "=", and complete file names after them, after
the switches and options that take a file, and after "--".

Usage: completion_test.py FILECLERK SOURCE_DIR
"""

import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import options

PROMPT = "READY> "


class Shell:
    """An interactive shell in a tmux server of its own."""

    def __init__(self, name, command, cwd, env):
        self.name = name
        self.socket = f"fileclerk-completion-{os.getpid()}-{name}"
        self.tmux(["new-session", "-d", "-s", "t", "-x", "230", "-y", "120", "-c", cwd,
                   "--", "env", *[f"{k}={v}" for k, v in env.items()], *command])
        self.wait_for(lambda screen: screen.startswith(PROMPT.rstrip()))

    def tmux(self, args):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                              capture_output=True, text=True, check=True, timeout=30).stdout

    def screen(self):
        """The lines of the pane, without the blanks that end them."""
        return self.tmux(["capture-pane", "-p", "-t", "t"]).rstrip("\n") + "\n"

    def wait_for(self, ready, settle=0.0, timeout=10.0, fail=True):
        """The screen, once ready(screen) holds and it has not changed for
        settle seconds; after timeout, an error (or the screen as it is)."""
        deadline = time.monotonic() + timeout
        last, since = None, time.monotonic()
        while time.monotonic() < deadline:
            screen = self.screen()
            if screen != last:
                last, since = screen, time.monotonic()
            if ready(screen) and time.monotonic() - since >= settle:
                return screen
            time.sleep(0.03)
        if fail:
            raise RuntimeError(f"{self.name}: the screen did not settle:\n{last}")
        return last

    def reset(self):
        """An empty screen with an empty prompt. Ctrl-C while the shell still
        completes ends only the completion, so it is sent until the line is
        empty."""
        prompt = PROMPT.rstrip()
        for _ in range(10):
            self.tmux(["send-keys", "-t", "t", "C-c"])
            screen = self.wait_for(lambda screen: screen.splitlines()[-1] == prompt,
                                   timeout=2, fail=False)
            if screen.splitlines()[-1] == prompt:
                break
        self.tmux(["send-keys", "-t", "t", "clear", "Enter"])
        self.wait_for(lambda screen: screen == prompt + "\n")

    def complete(self, line):
        """The screen after typing line and pressing Tab at an empty prompt."""
        self.reset()
        self.tmux(["send-keys", "-t", "t", "-l", line])
        self.wait_for(lambda screen: screen.rstrip("\n") == PROMPT + line)
        return self.tab()

    def tab(self):
        """The screen after one more Tab, once the shell has drawn it: when it
        has changed and then stayed the same for a while (or, for a Tab that
        changes nothing, after three seconds)."""
        before = self.screen()
        self.tmux(["send-keys", "-t", "t", "Tab"])
        self.wait_for(lambda screen: screen != before, timeout=3, fail=False)
        return self.wait_for(lambda screen: True, settle=0.5)

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)


def start_shells(source_dir, work):
    completions = os.path.join(source_dir, "completions")
    bashrc = os.path.join(work, "bashrc")
    with open(bashrc, "w") as f:
        f.write(f"""
source /usr/share/bash-completion/bash_completion
source {completions}/fileclerk.bash
bind 'set show-all-if-ambiguous on'
bind 'set completion-query-items 1000'
bind 'set page-completions off'
PS1='{PROMPT}'
""")
    zdotdir = os.path.join(work, "zdotdir")
    os.mkdir(zdotdir)
    with open(os.path.join(zdotdir, ".zshrc"), "w") as f:
        f.write(f"""
fpath=({completions} $fpath)
autoload -Uz compinit && compinit -u -D
zstyle ':completion:*' list-prompt ''
LISTMAX=1000
PROMPT='{PROMPT}'
""")
    env = {"HOME": work, "TERM": "xterm", "LC_ALL": "C.UTF-8", "HISTFILE": "/dev/null"}
    cwd = os.path.join(work, "files")
    return [
        Shell("bash", ["bash", "--noprofile", "--rcfile", bashrc, "-i"], cwd, env),
        Shell("zsh", ["zsh", "-i"], cwd, {**env, "ZDOTDIR": zdotdir}),
    ]


def first_line(screen):
    return screen.splitlines()[0][len(PROMPT):].rstrip()


def listing(screen):
    return "\n".join(screen.splitlines()[1:])


# Typed line, and the line that Tab must make of it.
LINE_CASES = [
    ("fileclerk cab/FO", "fileclerk cab/FORUM.MSG"),
    ("fileclerk /NOH cab/MA", "fileclerk /NOH cab/MAIL.MSG"),
    ("fileclerk /O:cab/MA", "fileclerk /O:cab/MAIL.MSG"),
    ("fileclerk /o:cab/MA", "fileclerk /o:cab/MAIL.MSG"),
    ("fileclerk /sql:arc", "fileclerk /sql:archive.db"),
    ("fileclerk --output=cab/MA", "fileclerk --output=cab/MAIL.MSG"),
    ("fileclerk --sqlite=arc", "fileclerk --sqlite=archive.db"),
    ("fileclerk -o cab/MA", "fileclerk -o cab/MAIL.MSG"),
    ("fileclerk --db -- -da", "fileclerk --db -- -dash.msg"),
    ("fileclerk /SQ", "fileclerk /SQL:"),
    ("fileclerk --line-le", "fileclerk --line-length="),
    ("fileclerk --no-m", "fileclerk --no-message"),
    ("fileclerk /MAX", "fileclerk /MAXH"),
    ("fileclerk /tm", "fileclerk /tmp/"),
]


def check(shell, known, listed):
    """What is wrong with the completion of one shell."""
    failures = []
    # Every name offered, and nothing else that looks like one.
    offered = set()
    for typed in ("fileclerk -", "fileclerk --", "fileclerk /"):
        screen = shell.complete(typed)
        offered |= options.names_in_text(listing(screen))

    for name in sorted(known - offered):
        failures.append(f"{shell.name} does not offer {name}")
    for name in sorted(offered - known):
        failures.append(f"{shell.name} offers {name}, which the program does not know")
    # Switches typed in lower case are switches too; zsh first turns them into
    # upper case, and lists them at the next Tab.
    screen = shell.complete("fileclerk /no")
    if first_line(screen) == "fileclerk /NO":
        screen = shell.tab()
    offered = options.names_in_text(listing(screen).upper())
    if not {"/NOH", "/NOM", "/NOW"} <= offered:
        failures.append(f"{shell.name}: /no offers {sorted(offered)},"
                        " not /NOH /NOM /NOW")
    # An option does not turn into a file name, nor a file into an option.
    screen = shell.complete("fileclerk -da")
    if "-dash.msg" in screen:
        failures.append(f"{shell.name}: -da (no \"--\" before it) offers the file -dash.msg")
    # A long option that takes a value is completed with its "=".
    for row in listed:
        if row["long"] and row["value"]:
            got = first_line(shell.complete("fileclerk " + row["long"]))
            if got != f"fileclerk {row['long']}=":
                failures.append(f"{shell.name}: {row['long']} + Tab gives {got!r}, without \"=\"")
    for typed, expected in LINE_CASES:
        got = first_line(shell.complete(typed))
        if got != expected:
            failures.append(f"{shell.name}: {typed!r} + Tab gives {got!r},"
                            f" not {expected!r}")
    return failures


def main():
    binary, source_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    missing = [tool for tool in ("tmux", "bash", "zsh") if shutil.which(tool) is None]
    if not os.path.exists("/usr/share/bash-completion/bash_completion"):
        missing.append("bash-completion")
    if missing:
        print(f"FAIL: missing {' '.join(missing)} (tools/deps.sh installs them)")
        return 1
    listed = options.listed_options(binary)
    known = set(options.program_names(binary))
    failures = []
    with tempfile.TemporaryDirectory() as work:
        os.makedirs(os.path.join(work, "files", "cab"))
        for name in ("cab/MAIL.MSG", "cab/FORUM.MSG", "archive.db", "-dash.msg"):
            open(os.path.join(work, "files", name), "w").close()
        shells = start_shells(source_dir, work)
        try:
            with concurrent.futures.ThreadPoolExecutor() as pool:
                for result in pool.map(lambda shell: check(shell, known, listed), shells):
                    failures += result
        finally:
            for shell in shells:
                shell.close()
    print(f"{len(known)} names, {len(LINE_CASES)} completed lines, in bash and zsh")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
