#!/usr/bin/env python3
"""Fails when a test of a ctest run was skipped for anything but a facility
that this machine cannot have at all.

Usage: no_skips.py JUNIT_XML   (the file of `ctest --output-junit`)

A test that needs a reader or a tool that tools/deps.sh installs must run; a
skip is allowed only where the machine cannot provide what the test needs
(mounting, device nodes, a pseudo-terminal, /proc), and such a test says so
in its skip message, which begins with "cannot exist here:". A Python
unittest script that skipped some of its cases within a passing run counts
as a skip too.
"""
import re
import sys
import xml.etree.ElementTree as ET

FACILITY = "cannot exist here:"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    cases = ET.parse(sys.argv[1]).getroot().iter("testcase")
    bad, allowed = [], []
    for case in cases:
        name = case.get("name")
        output = case.findtext("system-out") or ""
        skipped = case.get("status") == "notrun" or case.find("skipped") is not None
        inner = re.search(r"\bskipped=\d+", output)
        if not skipped and not inner:
            continue
        if skipped and FACILITY in output:
            reason = output[output.index(FACILITY):].splitlines()[0]
            allowed.append(f"{name}: {reason}")
        else:
            lines = [line for line in output.splitlines() if "skip" in line.lower()]
            bad.append(f"{name}: {lines[-1] if lines else 'skipped'}")
    for line in allowed:
        print(f"skipped, allowed: {line}")
    for line in bad:
        print(f"SKIPPED: {line}")
    if bad:
        print(f"{len(bad)} test(s) skipped: run tools/deps.sh, which installs what they need")
        sys.exit(1)


if __name__ == "__main__":
    main()
