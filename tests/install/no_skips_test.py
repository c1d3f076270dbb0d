#!/usr/bin/env python3
"""tools/no_skips.py fails a run with a skipped test, allows a skip for a
facility the machine cannot have, and catches the cases that a Python
unittest script skipped inside a passing run.

Usage: no_skips_test.py SOURCE_DIR
"""
import os
import subprocess
import sys
import tempfile

CASES = [
    # (what the test is, its testcase element, whether the run passes)
    ("a run", '<testcase name="a" status="run"><system-out>[ OK ]</system-out></testcase>',
     True),
    ("a GoogleTest skip for a missing tool",
     '<testcase name="b" status="notrun"><skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>'
     "<system-out>x.cpp:3: Skipped\nsqlite3 is not installed\n</system-out></testcase>", False),
    ("a script that exits 77",
     '<testcase name="c" status="notrun"><skipped message="SKIP_RETURN_CODE=77"/>'
     "<system-out>SKIP: chromium is missing\n</system-out></testcase>", False),
    ("a skip for a facility",
     '<testcase name="d" status="notrun"><skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>'
     "<system-out>x.cpp:9: Skipped\ncannot exist here: mknod needs privileges\n"
     "</system-out></testcase>", True),
    ("unittest cases skipped in a passing run",
     '<testcase name="e" status="run"><system-out>..s.\nRan 4 tests\n\nOK (skipped=1)\n'
     "</system-out></testcase>", False),
]


def main():
    script = os.path.join(sys.argv[1], "tools", "no_skips.py")
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for what, case, passes in CASES:
            path = os.path.join(work, "junit.xml")
            with open(path, "w", encoding="utf-8") as f:
                f.write(f'<?xml version="1.0"?><testsuite>{CASES[0][1]}{case}</testsuite>')
            result = subprocess.run([sys.executable, script, path], capture_output=True,
                                    text=True)
            if (result.returncode == 0) != passes:
                failures.append(f"{what}: exit status {result.returncode}: {result.stdout}")
    for failure in failures:
        print("FAIL:", failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
