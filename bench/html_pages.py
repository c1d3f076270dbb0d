#!/usr/bin/env python3
"""How long the archive's largest pages take to show in headless Chromium.

    bench/html_pages.py SITE [PAGES] [RUNS]

Opens the PAGES largest pages of the archive folder SITE that are not a
file's own page, and the PAGES largest that are, in one headless Chromium
(driven over its DevTools pipe, as the browser test drives it), each RUNS
times (default 10 and 3), and prints for each its size and the median time
from the navigation to the page's load event, slowest first. A page loads
once before it is timed, so that the times do not include reading it from
the disk for the first time.
"""

import os
import re
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "export"))
import html_browser_test  # noqa: E402  (the Browser class)

FILE_PAGE = re.compile(r"^[0-9]{4,}-")


def main():
    site = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if chromium is None:
        sys.exit("chromium is not installed")
    pages = [n for n in os.listdir(site) if n.endswith(".html")]
    size = {n: os.path.getsize(os.path.join(site, n)) for n in pages}
    indexes = sorted((n for n in pages if not FILE_PAGE.match(n)), key=lambda n: -size[n])
    files = sorted((n for n in pages if FILE_PAGE.match(n)), key=lambda n: -size[n])
    chosen = indexes[:count] + files[:count]
    profile = tempfile.mkdtemp(prefix="fileclerk-pages-")
    browser = html_browser_test.Browser(chromium, profile)
    rows = []
    try:
        browser.open_page()
        for name in chosen:
            url = "file://" + os.path.join(site, name)
            browser.load(url)
            times = []
            for _ in range(runs):
                browser.load("about:blank")
                start = time.monotonic()
                browser.load(url)
                times.append(time.monotonic() - start)
            rows.append((statistics.median(times), name))
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)
    print("| page | KB | load s (median of %d) |" % runs)
    print("|---|---|---|")
    for seconds, name in sorted(rows, reverse=True):
        print("| %s | %d | %.3f |" % (name, size[name] // 1000, seconds))


if __name__ == "__main__":
    main()
