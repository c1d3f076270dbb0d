"""The names of fileclerk's switches and options, as the program lists them
and as each document writes them.

A name is a classic switch ("/NOH", "/O:" for one that takes a value behind
the colon), a long option ("--output", without "=" and its value) or a short
option ("-o"). The program's own list is what `fileclerk --list-options`
writes: one line per option, its long name, switch, short name and the name
of its value, separated by tabs and empty where the option has none.
"""

import re
import subprocess
import tempfile

# A name inside running text: not glued to a word or path before it.
# A switch that takes a value ends at its colon, whatever follows it.
_NAME_IN_TEXT = re.compile(
    r"(?<![\w/\\-])(/[A-Z][A-Z0-9]*:|/[A-Z][A-Z0-9]*(?![\w:-])"
    r"|--[a-z][a-z0-9]*(?:-[a-z0-9]+)*(?![\w-])|-[A-Za-z](?![\w-]))"
)
# The form of each field of a line of --list-options.
_LISTED_FIELDS = (
    ("long name", re.compile(r"(--[a-z][a-z0-9]*(?:-[a-z0-9]+)*)?")),
    ("switch", re.compile(r"(/[A-Z][A-Z0-9]*:?)?")),
    ("short name", re.compile(r"(-[A-Za-z])?")),
    ("value", re.compile(r"([a-z]+)?")),
)


def names_in_text(text):
    """Every option name written in text."""
    return set(_NAME_IN_TEXT.findall(text))


def usage_text(binary):
    return subprocess.run([binary, "--help"], capture_output=True, text=True,
                          check=True, timeout=30).stdout


def listed_options(binary):
    """The options of `fileclerk --list-options`: a dict per line with the
    keys "long", "switch", "short" and "value" (empty strings where the
    option has none). A line of another form is an error."""
    out = subprocess.run([binary, "--list-options"], capture_output=True, text=True,
                         check=True, timeout=30).stdout
    rows = []
    for number, line in enumerate(out.splitlines(), 1):
        fields = line.split("\t")
        if len(fields) != len(_LISTED_FIELDS):
            raise ValueError(f"--list-options line {number} has {len(fields)} fields: {line!r}")
        for (what, form), field in zip(_LISTED_FIELDS, fields):
            if not form.fullmatch(field):
                raise ValueError(f"--list-options line {number}: {field!r} is no {what}")
        row = dict(zip(("long", "switch", "short", "value"), fields))
        if not (row["long"] or row["switch"] or row["short"]):
            raise ValueError(f"--list-options line {number} names no option")
        if row["switch"] and row["switch"].endswith(":") != bool(row["value"]):
            raise ValueError(f"--list-options line {number}: the switch {row['switch']}"
                             " and the value disagree")
        rows.append(row)
    if not rows:
        raise ValueError("--list-options lists nothing")
    return rows


def program_names(binary):
    """{name: where it was found} for every name that the program lists."""
    names = {}
    for row in listed_options(binary):
        for key in ("long", "switch", "short"):
            if row[key]:
                if row[key] in names:
                    raise ValueError(f"--list-options lists {row[key]} twice")
                names[row[key]] = "fileclerk --list-options"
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
