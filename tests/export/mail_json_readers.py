#!/usr/bin/env python3
"""The mbox and JSON Lines exports read back by the readers their users use.

    mail_json_readers.py FILECLERK MAKE_CORPUS MAKE_MAIL_FIXTURES MAKE_EXAMPLES

A small corpus, the sample files and the fixtures of make-mail-fixtures go
through one run that writes the database and the mailbox together, and one
that writes JSON Lines. Python's sqlite3 reads the database, json (and jq)
the JSON Lines, mailbox and email (policy.default) the mailbox; every header
and body the mail reader decodes must equal the text of the message, and the
counts must equal the database's. Damaged fixtures (files cut short, a thread
of more findings than are kept) go through --json, --check --verbose and
--sqlite: the findings the JSON Lines carry must equal the check's lines and
the database's findings table.
"""

import base64
import datetime
import email
import email.policy
import email.utils
import json
import mailbox
import os
import re
import shutil
import sqlite3
import string
import subprocess
import sys
import tempfile
import unittest

FILECLERK, MAKE_CORPUS, MAKE_FIXTURES, MAKE_EXAMPLES = sys.argv[1:5]

ATEXT = set(string.ascii_letters + string.digits + "!#$%&'*+-/=?^_`{|}~")
LABEL = re.compile(r"^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$")


def cabinet_bytes(text):
    """The Windows-1252 bytes of a text the export converted."""
    out = bytearray()
    for ch in text:
        try:
            out += ch.encode("cp1252")
        except UnicodeEncodeError:
            out.append(ord(ch))  # the five bytes cp1252 leaves open
    return bytes(out)


def is_internet(text):
    if len(text) > 254 or text.count("@") != 1:
        return False
    local, domain = text.split("@")
    atoms = local.split(".")
    if not all(atoms) or not all(set(a) <= ATEXT for a in atoms):
        return False
    return all(LABEL.match(label) for label in domain.split("."))


def mail_address(address):
    """The mail address the README documents for an address of the file."""
    if not address:
        return "unknown@nowhere.fileclerk.invalid"
    if is_internet(address):
        return address
    if address.upper().startswith("INTERNET:") and is_internet(address[9:]):
        return address[9:]
    raw = cabinet_bytes(address)
    out = []
    for i, b in enumerate(raw):
        c = chr(b)
        if c in ",.":
            inner = 0 < i < len(raw) - 1 and chr(raw[i - 1]) not in ",." and chr(raw[i + 1]) not in ",."
            out.append("." if inner else "=%02X" % b)
        elif b < 0x80 and c in ATEXT and c != "=":
            out.append(c)
        else:
            out.append("=%02X" % b)
    return "".join(out) + "@users.fileclerk.invalid"


def body_text(body):
    """A body as the mailbox holds it: LF line ends, a line end at the end."""
    text = body.replace("\r\n", "\n").replace("\r", "\n")
    if text and not text.endswith("\n"):
        text += "\n"
    return text


def run(args, cwd=None):
    return subprocess.run([FILECLERK] + args, capture_output=True, cwd=cwd)


def read_mbox(path):
    """The messages of an mboxrd mailbox, parsed with policy.default."""
    box = mailbox.mbox(path, create=False)
    messages = []
    for key in box.keys():
        raw = box.get_bytes(key)
        # Python reads mboxo: the mboxrd quote comes off here.
        raw = re.sub(rb"(?m)^>(>*From )", rb"\1", raw)
        messages.append(email.message_from_bytes(raw, policy=email.policy.default))
    box.close()
    return messages


def phrase(name):
    """A display name as a mail reader gives it back: a tab in a phrase is
    white space like a blank, and readers return it as one."""
    return name.replace("\t", " ")


def findings_table(db):
    """{path: [(message, item, offset, kind, severity, text)]} and {path: damage}
    of a database, read with Python's sqlite3."""
    con = sqlite3.connect(db)
    found = {}
    for row in con.execute(
            "SELECT f.path, g.message, g.item, g.offset, g.kind, g.severity, g.text "
            "FROM findings g JOIN files f ON f.id = g.file_id ORDER BY g.rowid"):
        found.setdefault(row[0], []).append(tuple(row[1:]))
    damage = dict(con.execute("SELECT path, damage FROM files"))
    con.close()
    return found, damage


def json_findings(obj):
    return [(f["message"], f["item"], f["offset"], f["kind"], f["severity"], f["text"])
            for f in obj["file"]["findings"]]


def sender_of(obj):
    if obj["file"]["kind"] in ("Display article", "News story"):
        return obj["creator"]
    return obj["author"]


class Exports(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="fileclerk-mail-")
        cls.input = os.path.join(cls.tmp, "in")
        os.mkdir(cls.input)
        subprocess.run([MAKE_CORPUS, cls.input, "--files", "60", "--seed", "7"], check=True,
                       capture_output=True)
        subprocess.run([MAKE_EXAMPLES, cls.input], check=True, capture_output=True)
        subprocess.run([MAKE_FIXTURES, cls.input], check=True, capture_output=True)
        cls.files = sorted(os.path.join(cls.input, f) for f in os.listdir(cls.input))
        cls.db = os.path.join(cls.tmp, "all.db")
        cls.mbox = os.path.join(cls.tmp, "all.mbox")
        cls.run_both = run(cls.files + ["--sqlite=" + cls.db, "/MBOX:" + cls.mbox])
        cls.run_json = run(cls.files + ["/JSON"])
        cls.lines = cls.run_json.stdout.split(b"\n")
        cls.objects = [json.loads(line) for line in cls.lines[:-1]]
        cls.messages = read_mbox(cls.mbox)
        con = sqlite3.connect(cls.db)
        cls.rows = con.execute(
            "SELECT f.path, f.kind, m.id, m.subject, m.from_name, m.from_id, m.created, m.body, "
            "m.message_id, m.parent_id, (SELECT count(*) FROM recipients r WHERE r.message = m.id), "
            "(SELECT count(*) FROM items i WHERE i.message = m.id) "
            "FROM messages m JOIN files f ON f.id = m.file_id ORDER BY m.id").fetchall()
        con.close()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def by_path(self, name):
        path = os.path.join(self.input, name)
        found = [(o, m) for o, m in zip(self.objects, self.messages) if o["file"]["path"] == path]
        self.assertTrue(found, name)
        return found

    # --- the runs themselves -------------------------------------------------

    def test_runs_succeed(self):
        self.assertEqual(self.run_both.returncode, 0, self.run_both.stderr)
        self.assertEqual(self.run_json.returncode, 0, self.run_json.stderr)
        self.assertIn(b"%d messages written to the mailbox." % len(self.rows), self.run_both.stderr)

    def test_counts_equal_the_database(self):
        self.assertGreater(len(self.rows), 100)
        self.assertEqual(len(self.objects), len(self.rows))
        self.assertEqual(len(self.messages), len(self.rows))
        kinds = {}
        for row in self.rows:
            kinds[row[1]] = kinds.get(row[1], 0) + 1
        json_kinds = {}
        for obj in self.objects:
            json_kinds[obj["file"]["kind"]] = json_kinds.get(obj["file"]["kind"], 0) + 1
        self.assertEqual(json_kinds, kinds)
        self.assertEqual(len(kinds), 5)

    # --- JSON Lines ----------------------------------------------------------

    def test_json_lines_are_utf8_objects_one_a_line(self):
        data = self.run_json.stdout
        self.assertFalse(data.startswith(b"\xef\xbb\xbf"))
        self.assertTrue(data.endswith(b"}\n"))
        data.decode("utf-8")
        self.assertEqual(self.lines[-1], b"")
        for line in self.lines[:-1]:
            self.assertTrue(all(b >= 0x20 for b in line), line[:80])

    def test_jq_reads_every_line(self):
        jq = shutil.which("jq")
        if jq is None:
            self.skipTest("jq is not installed")
        out = subprocess.run([jq, "-c", "."], input=self.run_json.stdout, capture_output=True)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(out.stdout.count(b"\n"), len(self.rows))
        # The example of the README.
        out = subprocess.run(
            [jq, "-r", 'select(.file.kind == "Forum thread") | [.message_id, .author.name] | @tsv'],
            input=self.run_json.stdout, capture_output=True)
        self.assertEqual(out.returncode, 0, out.stderr)
        threads = sum(1 for row in self.rows if row[1] == "Forum thread")
        self.assertEqual(out.stdout.count(b"\n"), threads)

    def test_json_fields_equal_the_database(self):
        for obj, row in zip(self.objects, self.rows):
            path, kind, _, subject, from_name, from_id, created, body, mid, pid, nrec, nitems = row
            with self.subTest(path=path):
                self.assertEqual(obj["file"]["path"], path)
                self.assertEqual(obj["file"]["kind"], kind)
                self.assertEqual(obj["file"]["status"], 0)
                self.assertEqual(obj["file"]["status_text"], "OK.")
                self.assertEqual(obj["subject"], subject or "")
                self.assertEqual(obj["author"]["name"], from_name or "")
                self.assertEqual(obj["author"]["address"], from_id or "")
                self.assertEqual(obj["body"], body or "")
                self.assertEqual(len(obj["recipients"]), nrec)
                self.assertEqual(len(obj["items"]), nitems)
                iso = obj["created"]
                self.assertEqual(iso.replace("T", " ") if iso else None, created)
                if kind == "Forum thread":
                    self.assertEqual((obj["message_id"], obj["parent_id"]), (mid, pid))

    def test_json_findings_equal_the_database(self):
        found, damage = findings_table(self.db)
        self.assertIn(os.path.join(self.input, "BADDATE.MSG"), found)
        for obj in self.objects:
            path = obj["file"]["path"]
            with self.subTest(path=path, position=obj["position"]):
                self.assertEqual(json_findings(obj), found.get(path, []))
                self.assertEqual(obj["file"]["damaged"], damage[path] is not None)
                self.assertEqual(obj["file"]["findings_dropped"], 0)

    def test_json_keeps_quotes_backslash_tab_and_control_characters(self):
        (obj, _), = self.by_path("AWKWARD.MSG")
        self.assertEqual(obj["author"]["name"], 'Ann "the" B\\ker\tjr\x01')
        self.assertEqual(obj["subject"], 'Caf\u00e9 "au lait" \u2013 =?utf-8?q?no?= price\\list')
        self.assertEqual([r["kind"] for r in obj["recipients"]],
                         ["to", "to", "to", "to", "cc", "cc", "bcc"])
        self.assertTrue(obj["recipients"][3]["second_list"])
        self.assertEqual(obj["items"][2]["path_name"], "C:\\FILES\\DATA.ZIP")
        self.assertIn("Second text \u20ac 5.", obj["body"])

    def test_json_invalid_date_is_null(self):
        (obj, _), = self.by_path("BADDATE.MSG")
        self.assertIsNone(obj["created"])

    def test_json_paths_that_are_no_utf8_and_line_separators(self):
        folder = os.path.join(self.tmp, "paths")
        os.makedirs(folder, exist_ok=True)
        source = os.path.join(self.input, "KEEL1.FRM")
        latin = os.path.join(os.fsencode(folder), b"caf\xe9.FRM")
        separator = os.path.join(folder, "line\u2028end.FRM")
        shutil.copy(source, latin)
        shutil.copy(source, separator)
        out = subprocess.run([FILECLERK, "--json", latin, separator.encode()], capture_output=True)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertNotIn("\u2028".encode(), out.stdout)
        self.assertIn(b"\\u2028", out.stdout)
        first, second = [json.loads(line) for line in out.stdout.splitlines()]
        self.assertEqual(base64.b64decode(first["file"]["path_base64"]), latin)
        self.assertEqual(first["file"]["path"], os.path.join(folder, "caf\ufffd.FRM"))
        self.assertEqual(second["file"]["path"], separator)
        self.assertNotIn("path_base64", second["file"])

    def test_json_without_messages_keeps_its_empty_output_file(self):
        junk = os.path.join(self.tmp, "junk.txt")
        with open(junk, "wb") as f:
            f.write(b"no cabinet")
        target = os.path.join(self.tmp, "none.jsonl")
        out = run([junk, "--json", "--output=" + target])
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertIn(b"Invalid file format", out.stderr)
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"")

    def test_json_and_db_together_are_refused(self):
        out = run(self.files[:1] + ["--json", "/DB"])
        self.assertEqual(out.returncode, 2)
        self.assertEqual(out.stdout, b"")
        self.assertIn(b"/JSON and /DB", out.stderr)

    # --- mbox ----------------------------------------------------------------

    def test_mbox_lines(self):
        with open(self.mbox, "rb") as f:
            data = f.read()
        self.assertNotIn(b"\r", data)
        self.assertTrue(all(len(line) <= 998 for line in data.split(b"\n")))
        self.assertTrue(data.startswith(b"From "))
        # Every message's "From " line follows a blank line.
        self.assertEqual(len(re.findall(rb"(?m)^From ", data)), len(self.rows))
        self.assertEqual(len(re.findall(rb"\n\nFrom ", data)), len(self.rows) - 1)
        first = data.split(b"\n", 1)[0].decode()
        self.assertRegex(first, r"^From \S+ \w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4}$")

    def test_mbox_headers_equal_the_source(self):
        for obj, msg in zip(self.objects, self.messages):
            with self.subTest(path=obj["file"]["path"], position=obj["position"]):
                self.assertEqual(msg.defects, [])
                sender = sender_of(obj)
                (frm,) = msg["From"].addresses
                self.assertEqual(frm.display_name, phrase(sender["name"]))
                self.assertEqual(frm.addr_spec, mail_address(sender["address"]))
                for kind, field in (("to", "To"), ("cc", "Cc"), ("bcc", "Bcc")):
                    want = [(phrase(r["name"]), mail_address(r["address"]))
                            for r in obj["recipients"] if r["kind"] == kind]
                    got = [(a.display_name, a.addr_spec) for a in msg[field].addresses] \
                        if msg[field] is not None else []
                    self.assertEqual(got, want)
                self.assertEqual(str(msg["Subject"]), obj["subject"])
                if obj["created"]:
                    self.assertEqual(email.utils.parsedate_to_datetime(msg["Date"]),
                                     datetime.datetime.fromisoformat(obj["created"]))
                    self.assertTrue(msg["Date"].endswith("-0000"))
                else:
                    self.assertIsNone(msg["Date"])
                    self.assertIn("is no valid date", msg["X-Fileclerk-Invalid-Date"])
                if obj["forum"]:
                    self.assertEqual(str(msg["X-Forum"]), obj["forum"])
                    self.assertEqual(str(msg["X-Section"]), obj["section"])
                self.assertEqual(msg.get_content_type(), "text/plain")
                self.assertEqual(msg.get_content_charset(), "utf-8")
                self.assertRegex(msg["Message-ID"], r"^<[0-9a-f.]+@([a-z]+\.)?fileclerk\.invalid>$")

    def test_mbox_bodies_equal_the_texts(self):
        encodings = set()
        for obj, msg in zip(self.objects, self.messages):
            with self.subTest(path=obj["file"]["path"], position=obj["position"]):
                self.assertEqual(msg.get_content(), body_text(obj["body"]))
                encodings.add(msg["Content-Transfer-Encoding"])
        self.assertEqual(encodings, {"8bit", "quoted-printable"})

    def test_mbox_from_lines_in_bodies_survive(self):
        (_, msg), = self.by_path("AWKWARD.MSG")
        body = msg.get_content()
        for line in ("From here the mbox must quote.", ">From there too.", ">>From even here.",
                     "From", "Fromage is no From line.", "Trailing blanks   ",
                     "=3D stays as it is.", "Binary file to send: C:\\FILES\\DATA.ZIP"):
            self.assertIn("\n" + line + "\n", body)
        (_, msg), = self.by_path("LONGLINE.MSG")
        self.assertEqual(msg["Content-Transfer-Encoding"], "quoted-printable")
        self.assertIn("\nFrom a short line.\n", msg.get_content())

    def test_mbox_from_line_of_a_message_without_sender(self):
        with open(self.mbox, "rb") as f:
            data = f.read()
        self.assertIn(b"\nFrom MAILER-DAEMON Thu Jan  1 00:00:00 1970\n", data)

    def test_mbox_threads_name_their_parents(self):
        ids = {}
        for obj, msg in zip(self.objects, self.messages):
            if obj["file"]["kind"] == "Forum thread":
                ids[(obj["file"]["path"], obj["message_id"])] = msg["Message-ID"]
        self.assertEqual(len(set(ids.values())), len(ids))
        replies = 0
        for obj, msg in zip(self.objects, self.messages):
            if obj["file"]["kind"] != "Forum thread":
                continue
            parent = ids.get((obj["file"]["path"], obj["parent_id"]))
            if obj["parent_id"] and parent:
                replies += 1
                self.assertEqual(msg["In-Reply-To"], parent)
                self.assertEqual(msg["References"].split()[-1], parent)
            elif not obj["parent_id"]:
                self.assertIsNone(msg["In-Reply-To"])
        self.assertGreater(replies, 50)
        # Forum messages in files of their own thread by their forum ids.
        (_, first), = self.by_path("KEEL1.FRM")
        (_, reply), = self.by_path("KEEL2.FRM")
        self.assertEqual(reply["In-Reply-To"], first["Message-ID"])
        self.assertIsNone(first["In-Reply-To"])

    def test_mbox_ids_are_stable_and_follow_the_content(self):
        again = os.path.join(self.tmp, "again.mbox")
        out = run(self.files + ["--mbox=" + again])
        self.assertEqual(out.returncode, 0, out.stderr)
        with open(self.mbox, "rb") as a, open(again, "rb") as b:
            self.assertEqual(a.read(), b.read())
        # A copy elsewhere gives the same ids; a changed file others.
        folder = os.path.join(self.tmp, "copy")
        os.makedirs(folder, exist_ok=True)
        copy = os.path.join(folder, "MAIL.MSG")
        shutil.copy(os.path.join(self.input, "MAIL.MSG"), copy)
        copied = os.path.join(self.tmp, "copy.mbox")
        run([copy, "--mbox=" + copied])
        (_, original), = self.by_path("MAIL.MSG")
        self.assertEqual(read_mbox(copied)[0]["Message-ID"], original["Message-ID"])
        with open(copy, "ab") as f:
            f.write(b"x")
        run([copy, "--mbox=" + copied])
        self.assertNotEqual(read_mbox(copied)[0]["Message-ID"], original["Message-ID"])

    def test_mbox_append_keeps_earlier_messages(self):
        box = os.path.join(self.tmp, "append.mbox")
        first = os.path.join(self.input, "AWKWARD.MSG")
        second = os.path.join(self.input, "DINGHY.THR")
        self.assertEqual(run([first, "--mbox=" + box]).returncode, 0)
        with open(box, "rb") as f:
            alone = f.read()
        self.assertEqual(run([second, "/MBOX:" + box, "/A"]).returncode, 0)
        with open(box, "rb") as f:
            both = f.read()
        self.assertTrue(both.startswith(alone))
        messages = read_mbox(box)
        self.assertEqual(len(messages), 1 + 5)
        self.assertEqual(messages[0]["Subject"], self.by_path("AWKWARD.MSG")[0][1]["Subject"])
        # A mailbox of another program without a blank line at its end.
        with open(box, "wb") as f:
            f.write(b"From a@b.example Thu Jan  1 00:00:00 1970\nSubject: x\n\nbody")
        self.assertEqual(run([first, "--mbox=" + box, "--append"]).returncode, 0)
        self.assertEqual([str(m["Subject"]) for m in read_mbox(box)],
                         ["x", str(messages[0]["Subject"])])
        # Without /A the mailbox is replaced.
        self.assertEqual(run([second, "--mbox=" + box]).returncode, 0)
        self.assertEqual(len(read_mbox(box)), 5)

    def test_mbox_that_is_an_input_is_refused(self):
        target = os.path.join(self.tmp, "victim.MSG")
        shutil.copy(os.path.join(self.input, "MAIL.MSG"), target)
        with open(target, "rb") as f:
            before = f.read()
        out = run([target, "--mbox=" + target])
        self.assertEqual(out.returncode, 1)
        self.assertIn(b"Output file is one of the input files", out.stderr)
        with open(target, "rb") as f:
            self.assertEqual(f.read(), before)
        # Nor is the mailbox the output or the database at once.
        both = os.path.join(self.tmp, "both.out")
        for args in (["--json", "/O:" + both, "--mbox=" + both],
                     ["--sqlite=" + self.db, "--mbox=" + self.db]):
            out = run(self.files[:1] + args)
            self.assertEqual(out.returncode, 1, args)
            self.assertIn(b"cannot be created", out.stderr)
        self.assertEqual(sqlite3.connect(self.db).execute("PRAGMA integrity_check").fetchone(),
                         ("ok",))

    def test_full_disks_are_reported(self):
        out = run(self.files[:5] + ["--mbox=/dev/full"])
        self.assertEqual(out.returncode, 5)
        self.assertIn(b"The mailbox could not be written whole.", out.stderr)
        self.assertIn(b"Output could not be written (/dev/full: No space left on device)",
                      out.stderr)
        self.assertNotIn(b"written to the mailbox", out.stderr)
        out = run(self.files[:5] + ["--json", "--output=/dev/full"])
        self.assertEqual(out.returncode, 5)
        self.assertIn(b"Output could not be written (/dev/full: No space left on device)",
                      out.stderr)

    def test_exports_together_with_the_csv(self):
        box = os.path.join(self.tmp, "with-csv.mbox")
        out = run(self.files[:10] + ["/DB", "/CP437", "--mbox=" + box])
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertTrue(out.stdout.startswith(b'"File","Type"'))
        out.stdout.decode("utf-8")  # UTF-8 beside an export of untranslated text
        self.assertGreater(len(read_mbox(box)), 0)


def check_lines(out):
    """{path: (verdict, [finding line], dropped)} of --check --verbose."""
    files = {}
    path = None
    for line in out.decode().splitlines():
        if line.startswith("  and ") and line.endswith(" more"):
            files[path][2] = int(line[6:-5])
        elif line.startswith("  "):
            files[path][1].append(line[2:])
        else:
            path, verdict = line.rsplit(": ", 1)
            files[path] = [verdict, [], 0]
    return files


def check_line_of(finding):
    """A finding of the JSON Lines as --check --verbose writes it."""
    place = ""
    if finding["message"] is not None:
        place += "message %d, " % finding["message"]
    if finding["item"] is not None:
        place += "item %d, " % finding["item"]
    return "%s: %soffset %d: %s" % (finding["severity"], place, finding["offset"], finding["text"])


class DamagedFindings(unittest.TestCase):
    """Files cut short and a thread of many findings: the JSON Lines carry
    the same findings as the check and the database."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="fileclerk-findings-")
        subprocess.run([MAKE_FIXTURES, cls.tmp, "--damaged"], check=True, capture_output=True)
        cls.files = sorted(os.path.join(cls.tmp, f) for f in os.listdir(cls.tmp))
        cls.db = os.path.join(cls.tmp, "findings.db")
        cls.run_json = run(cls.files + ["--json"])
        cls.run_nom = run(cls.files + ["/JSON", "/NOM"])
        cls.run_check = run(cls.files + ["--check", "--verbose"])
        cls.run_db = run(cls.files + ["--sqlite=" + cls.db])
        cls.objects = [json.loads(line) for line in cls.run_json.stdout.splitlines()]
        cls.checked = check_lines(cls.run_check.stdout)
        cls.found, cls.damage = findings_table(cls.db)
        cls.files_of_json = {}
        for obj in cls.objects:
            cls.files_of_json.setdefault(obj["file"]["path"], []).append(obj)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def test_runs(self):
        self.assertEqual(self.run_json.returncode, 0, self.run_json.stderr)
        self.assertEqual(self.run_db.returncode, 0, self.run_db.stderr)
        self.assertEqual(self.run_check.returncode, 1, self.run_check.stderr)
        # Every fixture has messages, so every one has objects.
        self.assertEqual(sorted(self.files_of_json), self.files)
        self.assertEqual(sorted(self.checked), self.files)

    def test_every_object_of_a_file_carries_the_same_file_member(self):
        for path, objects in self.files_of_json.items():
            with self.subTest(path=path):
                self.assertEqual([o["position"] for o in objects],
                                 list(range(1, len(objects) + 1)))
                for obj in objects[1:]:
                    self.assertEqual(obj["file"], objects[0]["file"])

    def test_findings_equal_the_check_lines(self):
        for path, objects in self.files_of_json.items():
            member = objects[0]["file"]
            verdict, lines, dropped = self.checked[path]
            with self.subTest(path=path):
                self.assertEqual(member["damaged"], verdict == "damaged")
                self.assertEqual([check_line_of(f) for f in member["findings"]], lines)
                self.assertEqual(member["findings_dropped"], dropped)

    def test_findings_equal_the_database(self):
        for path, objects in self.files_of_json.items():
            member = objects[0]["file"]
            with self.subTest(path=path):
                self.assertEqual(json_findings(objects[0]), self.found.get(path, []))
                self.assertEqual(member["damaged"], self.damage[path] is not None)
                self.assertEqual(member["status"] != 0, path.endswith("CUT.MSG"))

    def test_the_cases_of_the_fixtures(self):
        cut = self.files_of_json[os.path.join(self.tmp, "CUT.THR")][0]["file"]
        self.assertTrue(cut["damaged"])
        self.assertEqual(cut["status_text"], "OK.")
        self.assertIn(("text-short", "damage", 3),
                      [(f["kind"], f["severity"], f["message"]) for f in cut["findings"]])
        self.assertIn(("message-count", None),
                      [(f["kind"], f["message"]) for f in cut["findings"]])
        mail = self.files_of_json[os.path.join(self.tmp, "CUT.MSG")][0]["file"]
        self.assertEqual([f["item"] for f in mail["findings"]], [1, 2])
        whole = self.files_of_json[os.path.join(self.tmp, "WHOLE.THR")][0]["file"]
        self.assertEqual((whole["damaged"], whole["findings"], whole["findings_dropped"]),
                         (False, [], 0))
        # 130 texts cut by a NUL, 65 dates: 50 of each severity are kept.
        many = self.files_of_json[os.path.join(self.tmp, "MANY.THR")][0]["file"]
        severities = [f["severity"] for f in many["findings"]]
        self.assertEqual((severities.count("damage"), severities.count("unusual")), (50, 50))
        self.assertEqual(many["findings_dropped"], 130 + 65 - 100)

    def test_findings_without_the_texts(self):
        # /NOM leaves the bodies out, not what the reading of the texts found
        # (the status is that of a run without the texts, as ever).
        objects = [json.loads(line) for line in self.run_nom.stdout.splitlines()]
        self.assertEqual(len(objects), len(self.objects))
        member = ("damaged", "findings", "findings_dropped")
        for nom, full in zip(objects, self.objects):
            self.assertIsNone(nom["body"])
            self.assertEqual([nom["file"][k] for k in member], [full["file"][k] for k in member])

    def test_jq_lists_the_damaged_files_and_their_findings(self):
        jq = shutil.which("jq")
        if jq is None:
            self.skipTest("jq is not installed")
        # The examples of the README.
        out = subprocess.run([jq, "-r", "select(.file.damaged) | .file.path"],
                             input=self.run_json.stdout, capture_output=True)
        self.assertEqual(out.returncode, 0, out.stderr)
        listed = list(dict.fromkeys(out.stdout.decode().splitlines()))
        self.assertEqual(listed, [p for p in self.files if self.checked[p][0] == "damaged"])
        self.assertEqual(len(listed), 4)
        out = subprocess.run(
            [jq, "-r", "select(.position == 1) | .file.path as $path | .file.findings[] | "
                       "[$path, .severity, .kind, .message, .offset, .text] | @tsv"],
            input=self.run_json.stdout, capture_output=True)
        self.assertEqual(out.returncode, 0, out.stderr)
        rows = [line.split("\t") for line in out.stdout.decode().splitlines()]
        want = [[path, sev, kind, "" if msg is None else str(msg), str(off), text]
                for path in self.files
                for (msg, _, off, kind, sev, text) in self.found.get(path, [])]
        self.assertEqual(rows, want)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
