#!/usr/bin/env python3
"""The HTML archive in the readers its users use.

    html_browser_test.py FILECLERK MAKE_EXAMPLES HTML_FIXTURES OUT_DIR

Builds the sample archive (the sample files and the fixtures of the archive
tests) in OUT_DIR/site, checks every page with `tidy -errors` and with
html-validate (the npm package of tests/export/web, installed there by
`npm ci --prefix tests/export/web`; left out with a note when it is not),
then opens
index.html in one headless Chromium, driven over its DevTools pipe, and
follows every link of every page: none may be broken or lead outside the
folder, every page must be reached, no page may hold a script, an image, a
handler or a javascript: link, and text that looks like markup must read as
text. Saves a screenshot of a thread page at phone width as
OUT_DIR/thread.png. Tries the search as a reader would: types a word, reads
what it finds, follows a result to its message; saves the search page at
phone width as OUT_DIR/search.png. Exits 77 (skipped) only when Chromium or
tidy is not installed.
"""

import base64
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

SKIP = 77


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def build_archive(fileclerk, make_examples, fixtures, out_dir):
    shutil.rmtree(out_dir, ignore_errors=True)
    inputs = os.path.join(out_dir, "inputs")
    site = os.path.join(out_dir, "site")
    os.makedirs(inputs)
    subprocess.run([make_examples, inputs], check=True)
    subprocess.run([fixtures, inputs], check=True)
    files = sorted(os.path.join(inputs, name) for name in os.listdir(inputs))
    run = subprocess.run([fileclerk, *files, "--html=" + site], capture_output=True, text=True)
    if run.returncode != 0:
        fail("fileclerk --html exited with %d: %s" % (run.returncode, run.stderr))
    return site


def check_tidy(site):
    pages = sorted(name for name in os.listdir(site) if name.endswith(".html"))
    for name in pages:
        run = subprocess.run(["tidy", "-errors", "-quiet", "-utf8", os.path.join(site, name)],
                             capture_output=True, text=True)
        # 0: clean, 1: warnings only, 2: errors.
        if run.returncode >= 2 or "Error:" in run.stderr:
            fail("tidy reports errors in %s:\n%s" % (name, run.stderr))
    print("tidy: %d pages without errors" % len(pages))
    return pages


def check_html_validate(site):
    web = os.path.join(os.path.dirname(os.path.abspath(__file__)), "web")
    checker = os.path.join(web, "node_modules", ".bin", "html-validate")
    if not os.path.exists(checker):
        fail("html-validate is not installed: bash tools/deps.sh installs it "
             "(npm ci --prefix tests/export/web)")
    pages = sorted(os.path.join(site, name) for name in os.listdir(site) if name.endswith(".html"))
    run = subprocess.run([checker, "--config", os.path.join(web, ".htmlvalidate.json"), *pages],
                         capture_output=True, text=True)
    if run.returncode != 0:
        fail("html-validate reports errors:\n%s%s" % (run.stdout, run.stderr))
    print("html-validate: %d pages without errors" % len(pages))


class Browser:
    """One headless Chromium, spoken to over --remote-debugging-pipe: JSON
    messages ended by a NUL byte, commands on fd 3, answers on fd 4."""

    def __init__(self, chromium, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=" + profile, "--remote-debugging-pipe"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")

        def wire():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.process = subprocess.Popen([chromium, *flags, "about:blank"], pass_fds=(3, 4),
                                        preexec_fn=wire, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.pending = b""
        self.next_id = 0
        self.events = []
        self.session = None

    def _read_message(self, deadline):
        while b"\0" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0:
                fail("Chromium did not answer in time")
            ready, _, _ = select.select([self.from_browser], [], [], left)
            if ready:
                chunk = os.read(self.from_browser, 1 << 16)
                if not chunk:
                    fail("Chromium closed its pipe")
                self.pending += chunk
        message, self.pending = self.pending.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=True, timeout=30):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            answer = self._read_message(deadline)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    fail("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            self.events.append(answer)

    def wait_event(self, method, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            for i, event in enumerate(self.events):
                if event.get("method") == method:
                    del self.events[i]
                    return event
            self.events.append(self._read_message(deadline))

    def open_page(self):
        target = self.call("Target.createTarget", {"url": "about:blank"}, session=False)
        attached = self.call("Target.attachToTarget",
                             {"targetId": target["targetId"], "flatten": True}, session=False)
        self.session = attached["sessionId"]
        self.call("Page.enable")

    def load(self, url):
        self.events = [e for e in self.events if e.get("method") != "Page.loadEventFired"]
        result = self.call("Page.navigate", {"url": url})
        if result.get("errorText"):
            fail("%s does not load: %s" % (url, result["errorText"]))
        self.wait_event("Page.loadEventFired")

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            fail("script error: %s" % result["exceptionDetails"])
        return result["result"]["value"]

    def close(self):
        try:
            self.call("Browser.close", session=False, timeout=10)
        except SystemExit:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)


# What the browser reports of a page: its links (as written and as
# resolved), the ids of its elements, and what must not be in it.
PAGE_FACTS = """JSON.stringify({
  links: [...document.querySelectorAll('a[href], link[href]')].map(a => [a.getAttribute('href'), a.href]),
  ids: [...document.querySelectorAll('[id]')].map(e => e.id),
  active: document.querySelectorAll('script, img, iframe, object, embed, form, base, style').length,
  scripts: [...document.querySelectorAll('script')].map(e => e.getAttribute('src')),
  handlers: [...document.querySelectorAll('*')].filter(e =>
      [...e.attributes].some(a => a.name.startsWith('on'))).length,
  jsLinks: [...document.querySelectorAll('[href], [src]')].filter(e =>
      /^\\s*(javascript|mailto|data):/i.test(e.getAttribute('href') || e.getAttribute('src'))).length,
  text: document.body.innerText,
  preWrap: [...document.querySelectorAll('pre.text')].every(p => getComputedStyle(p).whiteSpace === 'pre-wrap'),
  tree: document.querySelectorAll('ul.tree li').length
})"""


# How many lists of the reply tree the deepest item of a page sits in.
DEEPEST_ITEM = """Math.max(0, ...[...document.querySelectorAll('ul.tree li')].map(li => {
  let depth = 0;
  for (let e = li; e; e = e.parentElement) if (e.tagName === 'UL') depth++;
  return depth;
}))"""


def crawl(browser, site):
    root = "file://" + urllib.parse.quote(os.path.abspath(site)) + "/"
    facts = {}
    queue = ["index.html"]
    links = []
    while queue:
        name = queue.pop(0)
        if name in facts:
            continue
        browser.load(root + name)
        page = json.loads(browser.evaluate(PAGE_FACTS))
        facts[name] = page
        # The search page has its form and its one script, search.js; no
        # other page has any.
        allowed = 2 if name == "search.html" else 0
        if page["active"] != allowed or page["handlers"] or page["jsLinks"]:
            fail("%s holds active content: %d elements, %d handlers, %d script links"
                 % (name, page["active"], page["handlers"], page["jsLinks"]))
        if page["scripts"] not in ([], ["search.js"]):
            fail("%s runs a script of its own: %r" % (name, page["scripts"]))
        if not page["preWrap"]:
            fail("%s: a text block does not keep its line breaks (stylesheet not applied?)" % name)
        for written, resolved in page["links"]:
            if not resolved.startswith(root):
                fail("%s links outside the archive: %s" % (name, written))
            target, _, fragment = resolved[len(root):].partition("#")
            target = urllib.parse.unquote(target) or name
            if "/" in target or not os.path.isfile(os.path.join(site, target)):
                fail("%s has a broken link: %s" % (name, written))
            links.append((name, target, fragment))
            if target.endswith(".html") and target not in facts:
                queue.append(target)
    for name, target, fragment in links:
        if fragment and fragment not in facts[target]["ids"]:
            fail("%s links to a missing anchor: %s#%s" % (name, target, fragment))
    print("chromium: %d pages, %d links followed, none broken" % (len(facts), len(links)))
    return root, facts


def wait_for_results(browser):
    """Waits until the search has said what it found."""
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        said = browser.evaluate("document.getElementById('status').textContent")
        if said and not said.startswith("Searching"):
            return said
        time.sleep(0.05)
    fail("the search did not finish")


RESULTS = """JSON.stringify([...document.querySelectorAll('#results li')].map(li => ({
  href: li.querySelector('a').getAttribute('href'), text: li.innerText,
  markup: li.querySelectorAll('*').length})))"""


def check_search(browser, root, site):
    """Types words into the search page, reads what it finds and follows a
    result to its message."""
    browser.call("Runtime.enable")
    browser.events = []
    browser.load(root + "search.html")
    browser.call("Runtime.evaluate", {"expression": "document.getElementById('q').focus()"})
    browser.call("Input.insertText", {"text": "timetable"})
    for kind in ("keyDown", "char", "keyUp"):
        key = {"type": kind, "key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13}
        if kind == "char":
            key["text"] = "\r"
        browser.call("Input.dispatchKeyEvent", key)
    browser.wait_event("Page.loadEventFired")
    if not browser.evaluate("location.search") == "?q=timetable":
        fail("the form does not search for what was typed: %r"
             % browser.evaluate("location.search"))
    said = wait_for_results(browser)
    results = json.loads(browser.evaluate(RESULTS))
    if said != "1 message holds \u201ctimetable\u201d." or len(results) != 1:
        fail("the search for a word of one message finds: %r %r" % (said, results))
    if not results[0]["href"].endswith("-notice-msg.html#m1"):
        fail("the result links elsewhere: %r" % results[0])
    # Every word must be found, in subject, author or text; the start of a
    # word is enough; what the index holds is shown as text.
    for query, expect in [("night trains", 1), ("NIGHT zzzunknown", 0), ("tim", 1),
                          ("script alert", None)]:
        browser.load(root + "search.html?q=" + urllib.parse.quote(query))
        said = wait_for_results(browser)
        results = json.loads(browser.evaluate(RESULTS))
        if expect is not None and len(results) != expect:
            fail("the search for %r finds %d messages: %s" % (query, len(results), said))
        for r in results:
            if r["markup"] != 3:
                fail("a result of %r holds markup from the index: %r" % (query, r))
    if not any("<script>" in r["text"] for r in results):
        fail("a subject that looks like markup does not read as text: %r" % results)
    # Following a result leads to the message.
    browser.load(root + "search.html?q=timetable")
    wait_for_results(browser)
    browser.call("Runtime.evaluate", {"expression": "document.querySelector('#results a').click()"})
    browser.wait_event("Page.loadEventFired")
    where = browser.evaluate("location.pathname.split('/').pop() + location.hash")
    if not where.endswith("-notice-msg.html#m1") or not browser.evaluate(
            "document.querySelector(':target') !== null"):
        fail("the result does not lead to its message: %r" % where)
    # No page broke its policy, and the search raised no error.
    for event in browser.events:
        if event.get("method") == "Runtime.exceptionThrown":
            fail("the search raised an error: %r" % event["params"])
        if event.get("method") == "Runtime.consoleAPICalled" and \
                event["params"].get("type") == "error":
            fail("console error: %r" % event["params"])
    print("search: found, listed as text, followed to the message")


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    fileclerk, make_examples, fixtures, out_dir = sys.argv[1:]
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium or not shutil.which("tidy"):
        print("SKIP: chromium or tidy is not installed (tools/deps.sh chromium tidy)")
        return SKIP
    site = build_archive(fileclerk, make_examples, fixtures, out_dir)
    pages = check_tidy(site)
    check_html_validate(site)

    profile = tempfile.mkdtemp(prefix="fileclerk-chromium-")
    browser = Browser(chromium, profile)
    try:
        browser.open_page()
        root, facts = crawl(browser, site)
        unreached = set(pages) - set(facts)
        if unreached:
            fail("pages no link leads to: %s" % sorted(unreached))

        # Text that looks like markup reads as that text.
        def page_text(suffix):
            names = [name for name in facts if name.endswith(suffix)]
            return facts[names[0]]["text"] if names else ""

        hostile = page_text("-hostile-thr.html")
        for expected in ['<script>alert("s")</script> & "quoted" \'single\' javascript:alert(1)',
                         '<a href="javascript:alert(4)">click</a> & "x" \'y\'',
                         "<img src=x onerror=alert(2)> (javascript:alert(6))"]:
            if expected not in hostile:
                fail("the hostile thread does not show as text: %r" % expected)

        # A damaged file read with status OK says what is missing, and the
        # index marks it.
        half = page_text("-half-thr.html")
        for expected in ["This file is damaged", "Damage (2 findings)",
                         "byte offset 345: the thread header gives 8 messages, the file holds 3"]:
            if expected not in half:
                fail("the page of the thread cut in half does not say: %r" % expected)
        if "damaged; status OK." not in facts["index.html"]["text"]:
            fail("the index does not mark the files damaged by their findings")

        check_search(browser, root, site)

        # The reply tree and a screenshot at the width of a phone.
        browser.call("Emulation.setDeviceMetricsOverride",
                     {"width": 390, "height": 844, "deviceScaleFactor": 1, "mobile": True})
        # The tables of the indexes stack: no page is wider than the phone.
        for name in ["index.html", "by-date.html", "date-1994-03.html", "subjects-s.html"]:
            browser.load(root + name)
            if browser.evaluate("document.documentElement.scrollWidth > window.innerWidth + 1"):
                fail("%s is wider than a phone" % name)
        # The deepest tree the archive draws is nested as written: 90 lists
        # inside one another, and it scrolls in its own box, not the page.
        deep = next(name for name in sorted(facts) if name.endswith("-deep-thr.html"))
        browser.load(root + deep)
        depth = browser.evaluate(DEEPEST_ITEM)
        if depth != 90:
            fail("the chain's tree is %r lists deep in the browser, not 90" % depth)
        if browser.evaluate("document.documentElement.scrollWidth > window.innerWidth + 1"):
            fail("the page of the deep thread is wider than a phone")
        thread = next(name for name in sorted(facts) if name.endswith("-thread-thr.html"))
        browser.load(root + thread)
        if browser.evaluate("document.querySelectorAll('ul.tree li').length") != 12:
            fail("the sample thread's tree does not hold its 12 messages")
        if browser.evaluate("document.documentElement.scrollWidth > window.innerWidth + 1"):
            fail("the thread page is wider than a phone")
        shot = browser.call("Page.captureScreenshot", {"format": "png"})
        with open(os.path.join(out_dir, "thread.png"), "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        # A deep reply keeps room for its name: the indent stops growing and
        # the entry says its level.
        browser.load(root + deep)
        room = browser.evaluate("""Math.min(...[...document.querySelectorAll('ul.tree li')].map(
            li => li.querySelector('a').getBoundingClientRect().width))""")
        if room < 100:
            fail("a deep reply of the chain has %r px for its name" % room)
        if "level 90" not in browser.evaluate("document.body.innerText"):
            fail("the deepest reply does not say its level")
        browser.load(root + "search.html?q=night+trains")
        wait_for_results(browser)
        shot = browser.call("Page.captureScreenshot", {"format": "png"})
        with open(os.path.join(out_dir, "search.png"), "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        if browser.evaluate("document.documentElement.scrollWidth > window.innerWidth + 1"):
            fail("the search page is wider than a phone")
        # In print the navigation is left out.
        browser.call("Emulation.setEmulatedMedia", {"media": "print"})
        if browser.evaluate("getComputedStyle(document.querySelector('nav')).display") != "none":
            fail("the navigation is printed")
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)
    print("screenshots: " + os.path.join(out_dir, "thread.png") + ", " +
          os.path.join(out_dir, "search.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
