#!/usr/bin/env python3
"""Compares the databases that the Linux and the Windows build wrote from the
same files, with Python's sqlite3: the schema, and every row of every table
in the order of its rowid.

Usage: same_rows.py LINUX_DB WINDOWS_DB

The full-text index is compared by the messages it finds for a few words,
not by its own tables, whose layout belongs to the SQLite version.

The one column that differs by nature is canonical_path: the Windows build
stores a drive and backslashes (under wine the build machine's root is the
drive Z:). It is compared after "\\\\?\\" and "Z:" are taken off the front and
every backslash is made a slash, so it must then name the same file.
Prints what differs (at most a few rows per table) and exits 1, else prints
the number of rows compared.
"""
import re
import sqlite3
import sys


def canonical(value):
    if not isinstance(value, str):
        return value
    value = re.sub(r"^\\\\\?\\", "", value)
    value = re.sub(r"^[Zz]:", "", value)
    return value.replace("\\", "/")


def tables(db):
    rows = db.execute(
        "SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY name").fetchall()
    found = {name: sql for name, sql in rows}
    # The full-text index's own tables hold the index in the layout of the
    # SQLite version that wrote it (the two builds link different ones); the
    # index is compared by what it finds instead.
    virtual = [name for name, sql in found.items() if sql and sql.upper().startswith("CREATE VIRTUAL")]
    return {name: sql for name, sql in found.items()
            if not any(name.startswith(v + "_") for v in virtual)}


# Words looked up in the full-text index: common ones of the corpus and
# examples, one with an accent, one that is nowhere.
SEARCHES = ["question", "forum", "thread", "résumé", "printer", "upload", "reply", "zzzznowhere"]


def found(db):
    out = []
    for table in tables(db):
        sql = db.execute("SELECT sql FROM sqlite_master WHERE name = ?", (table,)).fetchone()[0]
        if sql and sql.upper().startswith("CREATE VIRTUAL"):
            for word in SEARCHES:
                out.append((table, word, [r[0] for r in db.execute(
                    f'SELECT rowid FROM "{table}" WHERE "{table}" MATCH ? ORDER BY rowid',
                    (f'"{word}"',))]))
    return out


def rows_of(db, table):
    names = [row[1] for row in db.execute(f'PRAGMA table_info("{table}")')]
    try:
        cursor = db.execute(f'SELECT * FROM "{table}" ORDER BY rowid')
    except sqlite3.OperationalError:  # a table without rowid
        cursor = db.execute(f'SELECT * FROM "{table}" ORDER BY 1')
    out = []
    for row in cursor:
        out.append(tuple(canonical(v) if n == "canonical_path" else v
                         for n, v in zip(names, row)))
    return out


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    linux = sqlite3.connect(f"file:{sys.argv[1]}?mode=ro", uri=True)
    windows = sqlite3.connect(f"file:{sys.argv[2]}?mode=ro", uri=True)
    a, b = tables(linux), tables(windows)
    problems = []
    if a != b:
        problems.append(f"the tables differ: {sorted(set(a) ^ set(b)) or 'their schema'}")
    count = 0
    for table in sorted(set(a) & set(b)):
        ra, rb = rows_of(linux, table), rows_of(windows, table)
        count += len(ra)
        if ra != rb:
            problems.append(f"{table}: {len(ra)} rows (Linux) against {len(rb)} (Windows)")
            shown = 0
            for x, y in zip(ra, rb):
                if x != y and shown < 3:
                    problems.append(f"  Linux   {x!r:.300}\n  Windows {y!r:.300}")
                    shown += 1
    if found(linux) != found(windows):
        problems.append("the full-text index finds other messages")
    if problems:
        print("\n".join(problems))
        sys.exit(1)
    print(f"{count} rows in {len(a)} tables, the same")


if __name__ == "__main__":
    main()
