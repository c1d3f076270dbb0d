"""The names of fileclerk's switches and options, as the program knows them
and as each document writes them.

A name is a classic switch ("/NOH", "/O:" for one that takes a value behind
the colon), a long option ("--output", without "=" and its value) or a short
option ("-o"). The program's own list comes from two places, so that neither
can hide a name: every string literal of the sources under src/ that is a
whole option name (the parser's tables and comparisons), and every name in
the usage text that `fileclerk --help` writes.
"""

import os
import re
import subprocess
import tempfile

# A name inside running text: not glued to a word or path before it.
# A switch that takes a value ends at its colon, whatever follows it.
_NAME_IN_TEXT = re.compile(
    r"(?<![\w/\\-])(/[A-Z][A-Z0-9]*:|/[A-Z][A-Z0-9]*(?![\w:-])"
    r"|--[a-z][a-z0-9]*(?:-[a-z0-9]+)*(?![\w-])|-[A-Za-z](?![\w-]))"
)
# A string literal that is a name and nothing else; "=" may follow a long one.
_NAME_LITERAL = re.compile(r"(/[A-Z][A-Z0-9]*:?|--[a-z][a-z0-9-]*[a-z0-9]|-[A-Za-z])=?")
# getopt_long's table: {"name", required_argument, ...}
_GETOPT_ENTRY = re.compile(r'\{\s*"([a-z][a-z0-9-]*)"\s*,\s*(?:no|required|optional)_argument')


def names_in_text(text):
    """Every option name written in text."""
    return set(_NAME_IN_TEXT.findall(text))


def _in_number(code, i):
    """Whether the quote at i separates the digits of a number."""
    j = i
    while j > 0 and (code[j - 1].isalnum() or code[j - 1] in "_'"):
        j -= 1
    return j < i and code[j].isdigit()


def _string_literals(code):
    """The contents of the string literals of C++ code, comments skipped."""
    literals = []
    i, n = 0, len(code)
    while i < n:
        c = code[i]
        if code.startswith("//", i):
            j = code.find("\n", i)
            i = n if j < 0 else j
        elif code.startswith("/*", i):
            j = code.find("*/", i + 2)
            i = n if j < 0 else j + 2
        elif c == "'" and _in_number(code, i):
            i += 1  # a digit separator, as in 1'000
        elif c == "'":
            # A character literal ('"' among them).
            j = i + 1
            while j < n and code[j] != "'":
                j += 2 if code[j] == "\\" else 1
            i = j + 1
        elif c == '"':
            raw = i > 0 and code[i - 1] == "R"
            if raw:
                delim_end = code.find("(", i)
                closing = ")" + code[i + 1:delim_end] + '"'
                j = code.find(closing, delim_end)
                literals.append(code[delim_end + 1:j])
                i = j + len(closing)
                continue
            j = i + 1
            while j < n and code[j] != '"':
                j += 2 if code[j] == "\\" else 1
            literals.append(code[i + 1:j])
            i = j + 1
        else:
            i += 1
    return literals


def source_names(source_dir):
    """{name: file} for every option name that the sources under src/ spell out."""
    found = {}
    for root, _, files in os.walk(os.path.join(source_dir, "src")):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(root, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                code = f.read()
            rel = os.path.relpath(path, source_dir)
            for literal in _string_literals(code):
                m = _NAME_LITERAL.fullmatch(literal)
                if m:
                    found.setdefault(m.group(1), rel)
            for m in _GETOPT_ENTRY.finditer(code):
                found.setdefault("--" + m.group(1), rel)
    return found


def usage_text(binary):
    return subprocess.run([binary, "--help"], capture_output=True, text=True,
                          check=True, timeout=30).stdout


def program_names(binary, source_dir):
    """{name: where it was found} for every name the program knows."""
    names = {name: "usage text" for name in names_in_text(usage_text(binary))}
    names.update(source_names(source_dir))
    return names


def rejected(binary, name):
    """Why the program does not take name as an option, or None when it does.

    A long or short option that the program does not know ends the run with
    "Unknown option"; a classic switch that it does not know is a file
    argument and gets a status line of its own.
    """
    with tempfile.TemporaryDirectory() as tmp:
        def run(args):
            return subprocess.run([binary, *args, "./no-such-file"], cwd=tmp,
                                  capture_output=True, text=True, timeout=30,
                                  stdin=subprocess.DEVNULL)
        if name.startswith("/"):
            arg = name + "1" if name.endswith(":") else name
            r = run([arg])
            shown = arg.rsplit("/", 1)[-1]
            for line in r.stderr.splitlines():
                if line.strip().startswith(shown + " ") and "Error" in line:
                    return "taken as a file: " + line.strip()
            return None
        tries = [[name]] + ([[name + "=1"], [name, "1"]] if name.startswith("--") else [])
        for args in tries:
            r = run(args)
            if "Unknown option" not in r.stderr:
                return None
        return r.stderr.strip()


def manual_text(manpage):
    """The manual page as mandoc lays it out in plain ASCII."""
    out = subprocess.run(["mandoc", "-Tascii", "-Owidth=200", manpage],
                         capture_output=True, text=True, check=True, timeout=30).stdout
    return re.sub(".\b", "", out)


def section(text, title):
    """The lines of a manual page section, up to the next section title."""
    lines = text.splitlines()
    start = lines.index(title) + 1
    end = next((i for i in range(start, len(lines)) if re.match(r"[A-Z]", lines[i])),
               len(lines))
    return "\n".join(lines[start:end])


def readme_switch_table(readme):
    """The rows of the README's table of switches."""
    with open(readme, encoding="utf-8") as f:
        lines = f.read().splitlines()
    start = next(i for i, line in enumerate(lines) if re.match(r"\|\s*Switch\s*\|", line))
    rows = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        rows.append(line)
    return "\n".join(rows)
