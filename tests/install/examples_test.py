#!/usr/bin/env python3
"""The examples of the README and of the manual page work as written.

The README's commands run in a copy of the source folder's layout (the
program as build/fileclerk, the samples in examples/), its SQL queries in
sqlite3 on the database its own example makes; the manual page's EXAMPLES
run with fileclerk on the PATH in a folder that holds the files they name.
Every command must succeed, print or write something, and every query must
find at least one row.

Usage: examples_test.py FILECLERK MAKE_EXAMPLES SOURCE_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

import options


def run(command, cwd, path_dir=None):
    env = dict(os.environ)
    if path_dir:
        env["PATH"] = path_dir + os.pathsep + env["PATH"]
    return subprocess.run(["bash", "-c", command], cwd=cwd, env=env, capture_output=True,
                          text=True, timeout=60, stdin=subprocess.DEVNULL)


def code_blocks(markdown, language):
    return re.findall(r"^```" + language + r"\n(.*?)^```", markdown, re.S | re.M)


def readme_commands(readme):
    """The lines of the README's sh blocks that run the uninstalled program."""
    return [line for block in code_blocks(readme, "sh") for line in block.splitlines()
            if line.startswith("build/fileclerk ")]


def readme_queries(readme):
    """The SELECT statements of the README's sql blocks, each with its comment."""
    queries = []
    for block in code_blocks(readme, "sql"):
        for statement in block.split(";"):
            body = "\n".join(l for l in statement.splitlines() if not l.startswith("--"))
            if body.strip().upper().startswith("SELECT"):
                queries.append(statement.strip() + ";")
    return queries


def manual_commands(text):
    """The commands of EXAMPLES: a line that starts with "$ " and the lines
    indented deeper right below it."""
    commands, indent = [], None
    for line in options.section(text, "EXAMPLES").splitlines():
        stripped = line.lstrip()
        depth = len(line) - len(stripped)
        if stripped.startswith("$ "):
            commands.append(stripped[2:])
            indent = depth
        elif indent is not None and stripped and depth > indent:
            commands[-1] += "\n" + stripped
        else:
            indent = None
    return commands


def main():
    binary, make_examples, source_dir = (os.path.abspath(a) for a in sys.argv[1:4])
    failures = []

    def check(command, result, where):
        if result.returncode != 0:
            failures.append(f"{where}: {command!r} exits with {result.returncode}:"
                            f" {result.stderr.strip()}")
        elif result.stderr.strip() and not any(
                summary in result.stderr for summary in
                ("written to the database", "written to the archive", "written to the mailbox")):
            failures.append(f"{where}: {command!r} writes to standard error:"
                            f" {result.stderr.strip()}")

    with open(os.path.join(source_dir, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    commands = readme_commands(readme)
    queries = readme_queries(readme)
    if len(commands) < 4 or len(queries) < 3:
        failures.append(f"README: found {len(commands)} commands and {len(queries)} queries")
    with tempfile.TemporaryDirectory() as work:
        os.mkdir(os.path.join(work, "build"))
        os.symlink(binary, os.path.join(work, "build", "fileclerk"))
        os.mkdir(os.path.join(work, "examples"))
        subprocess.run([make_examples, os.path.join(work, "examples")], check=True)
        for command in commands:
            before = set(os.listdir(work))
            result = run(command, work)
            check(command, result, "README")
            made = set(os.listdir(work)) - before
            if not result.stdout and not any(os.path.getsize(os.path.join(work, m)) for m in made):
                failures.append(f"README: {command!r} gives nothing")
        # What the examples leave in the source folder is ignored by git.
        shutil.copy(os.path.join(source_dir, ".gitignore"), work)
        subprocess.run(["git", "init", "-q", work], check=True)
        status = subprocess.run(["git", "-C", work, "status", "--porcelain",
                                 "--untracked-files=all"], capture_output=True, text=True,
                                check=True).stdout.splitlines()
        left = [line[3:] for line in status
                if not line[3:].startswith("examples/") and line[3:] != ".gitignore"]
        if left:
            failures.append(f"README: the examples leave files that .gitignore does not"
                            f" cover: {left}")
        database = os.path.join(work, "archive.db")
        for query in queries:
            result = subprocess.run(["sqlite3", "-bail", database], input=query,
                                    capture_output=True, text=True, timeout=60)
            if result.returncode != 0 or not result.stdout.strip():
                failures.append(f"README: the query {query!r} finds nothing:"
                                f" {result.stderr.strip()}")

    commands = manual_commands(options.manual_text(os.path.join(source_dir, "doc",
                                                                "fileclerk.1")))
    if len(commands) < 5:
        failures.append(f"manual page: found {len(commands)} commands in EXAMPLES")
    with tempfile.TemporaryDirectory() as work:
        bindir = os.path.join(work, "bin")
        os.mkdir(bindir)
        os.symlink(binary, os.path.join(bindir, "fileclerk"))
        home = os.path.join(work, "home")
        cabinet = os.path.join(home, "cabinet")
        os.makedirs(cabinet)
        subprocess.run([make_examples, cabinet], check=True)
        os.mkdir(os.path.join(home, "mail"))
        shutil.copy(os.path.join(cabinet, "MAIL.MSG"), os.path.join(home, "mail"))
        for name in ("FORUM.MSG", "THREAD.THR"):
            shutil.copy(os.path.join(cabinet, name), home)
        for command in commands:
            before = set(os.listdir(home))
            result = run(command, home, bindir)
            check(command, result, "manual page")
            made = set(os.listdir(home)) - before
            if not result.stdout and not any(os.path.getsize(os.path.join(home, m)) for m in made):
                failures.append(f"manual page: {command!r} gives nothing")

    print(f"README: {len(readme_commands(readme))} commands, {len(queries)} queries;"
          f" manual page: {len(commands)} commands")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
