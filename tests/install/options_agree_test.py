#!/usr/bin/env python3
"""Every switch and option of the command line is documented, in the usage
text, in the README's table of switches and in the manual page's OPTIONS,
and none of them names one that the program does not take.

Usage: options_agree_test.py FILECLERK SOURCE_DIR

The usage text lists the classic switches and the long options; short
options of one letter ("-h", the same as "--help") need only be in the README
and the manual page.
"""

import os
import sys

import options


def main():
    binary, source_dir = os.path.abspath(sys.argv[1]), sys.argv[2]
    known = options.program_names(binary, source_dir)
    documents = {
        "the usage text (fileclerk --help)":
            options.names_in_text(options.usage_text(binary)),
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

    for document, names in documents.items():
        for name in sorted(set(known) - names):
            if document.startswith("the usage text") and len(name) == 2:
                continue
            failures.append(f"{name} (from {known[name]}) is missing in {document}")
        for name in sorted(names - set(known)):
            reason = options.rejected(binary, name)
            if reason:
                failures.append(f"{document} names {name}, which the program does not take:"
                                f" {reason}")
            else:
                failures.append(f"{document} names {name}: the program takes it, but its"
                                " usage text and the literals of its sources do not")

    print(f"{len(known)} names: {' '.join(sorted(known))}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
