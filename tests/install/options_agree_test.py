#!/usr/bin/env python3
"""Every switch and option that the program lists (fileclerk --list-options)
is taken by it and documented: in the usage text, in the README's table of
switches and in the manual page's OPTIONS; and none of them names one that
the program does not list.

Usage: options_agree_test.py FILECLERK SOURCE_DIR

The usage text shows the classic switches and the long options; short
options of one letter ("-h", the same as "--help") need only be in the README
and the manual page. --list-options itself is for scripts: it is neither
listed nor documented.
"""

import os
import sys

import options


def main():
    binary, source_dir = os.path.abspath(sys.argv[1]), sys.argv[2]
    known = options.program_names(binary)
    usage = options.usage_text(binary)
    documents = {
        "the usage text (fileclerk --help)": options.names_in_text(usage),
        "the switch table of README.md":
            options.names_in_text(options.readme_switch_table(
                os.path.join(source_dir, "README.md"))),
        "OPTIONS of the manual page doc/fileclerk.1":
            options.names_in_text(options.section(options.manual_text(
                os.path.join(source_dir, "doc", "fileclerk.1")), "OPTIONS")),
    }
    failures = []

    for name, where in sorted(known.items()):
        reason = options.rejected(binary, name)
        if reason:
            failures.append(f"{name} (from {where}) is not taken by the program: {reason}")
    if "--list-options" in known:
        failures.append("--list-options lists itself")
    for document, names in documents.items():
        if "--list-options" in names:
            failures.append(f"{document} shows --list-options")

    for document, names in documents.items():
        for name in sorted(set(known) - names):
            if document.startswith("the usage text") and len(name) == 2:
                continue
            failures.append(f"{name} (from {known[name]}) is missing in {document}")
        for name in sorted(names - set(known) - {"--list-options"}):
            reason = options.rejected(binary, name)
            if reason:
                failures.append(f"{document} names {name}, which the program does not take:"
                                f" {reason}")
            else:
                failures.append(f"{document} names {name}: the program takes it, but"
                                " --list-options does not list it")

    print(f"{len(known)} names: {' '.join(sorted(known))}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
