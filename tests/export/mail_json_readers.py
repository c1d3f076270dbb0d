#!/usr/bin/env python3
"""The mbox and JSON Lines exports read back by the readers their users use.

    mail_json_readers.py FILECLERK MAKE_CORPUS MAKE_MAIL_FIXTURES MAKE_EXAMPLES

A small corpus, the sample files and the fixtures of make-mail-fixtures go
through one run that writes the database, the mailbox and the Maildir
together, and one that writes JSON Lines. Python's sqlite3 reads the
database, json (and jq) the JSON Lines, mailbox and email (policy.default)
the mailbox and the Maildir; every header and body the mail reader decodes
must equal the text of the message (a flowed body read as RFC 3676 says),
and the counts must equal the database's. A damaged copy of the corpus and
hostile fixtures give headers that every reader must still read. Damaged fixtures (files cut short, a thread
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


def one_line(text):
    """Header text as the export writes it: every control character and
    the line and paragraph separators become a blank."""
    return "".join(" " if ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F or c in "\u2028\u2029" else c
                   for c in text)


def phrase(name):
    """A display name as a mail reader gives it back."""
    return one_line(name)


def unflowed(text):
    """A format=flowed body (DelSp=no) as RFC 3676 reads it: one blank off a
    stuffed line, and a line that ends in a blank joined with the next."""
    out = []
    for line in text.split("\n")[:-1] if text.endswith("\n") else text.split("\n"):
        if line.startswith(" "):
            line = line[1:]
        out.append(line if line.endswith(" ") else line + "\n")
    return "".join(out)


def content_of(msg):
    """The text of a message as a reader shows it."""
    text = msg.get_content()
    if msg.get_param("format") == "flowed":
        return unflowed(text)
    return text


def hard_lines(text):
    """A text as a flowed body carries it: no blanks before a line end."""
    return re.sub(r" +(?=\n|$)", "", text)


def read_maildir(path):
    """{Message-ID: (message, subfolder, flags)} of a Maildir, parsed with
    policy.default."""
    box = mailbox.Maildir(path, factory=None, create=False)
    found = {}
    for key in box.keys():
        entry = box.get_message(key)
        msg = email.message_from_bytes(box.get_bytes(key), policy=email.policy.default)
        found[msg["Message-ID"]] = (msg, entry.get_subdir(), entry.get_flags())
    return found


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
        cls.maildir = os.path.join(cls.tmp, "Maildir")
        cls.run_both = run(cls.files + ["--sqlite=" + cls.db, "/MBOX:" + cls.mbox,
                                        "--maildir=" + cls.maildir])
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
        self.assertIn(b"%d messages written to the Maildir." % len(self.rows), self.run_both.stderr)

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
        self.assertEqual(len(read_maildir(self.maildir)), len(self.rows))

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
                self.assertEqual(str(msg["Subject"]), one_line(obj["subject"]))
                if obj["created"]:
                    self.assertEqual(email.utils.parsedate_to_datetime(msg["Date"]),
                                     datetime.datetime.fromisoformat(obj["created"]))
                    self.assertTrue(msg["Date"].endswith("-0000"))
                else:
                    self.assertIsNone(msg["Date"])
                    self.assertIn("is no valid date", msg["X-Fileclerk-Invalid-Date"])
                if obj["forum"]:
                    self.assertEqual(str(msg["X-Forum"]), one_line(obj["forum"]))
                    self.assertEqual(str(msg["X-Section"]), one_line(obj["section"]))
                self.assertEqual(str(msg["X-Fileclerk-Source"]),
                                 "%s; message %d" % (obj["file"]["path"], obj["position"]))
                if obj["received"]:
                    self.assertEqual(email.utils.parsedate_to_datetime(msg["X-Fileclerk-Received"]),
                                     datetime.datetime.fromisoformat(obj["received"]))
                self.assertIsNone(msg["Status"])
                self.assertEqual(msg.get_content_type(), "text/plain")
                self.assertEqual(msg.get_content_charset(), "utf-8")
                self.assertRegex(msg["Message-ID"], r"^<[0-9a-f.]+@([a-z]+\.)?fileclerk\.invalid>$")

    def test_hostile_headers_are_one_line_each(self):
        (obj, msg), = self.by_path("HOSTILE.MSG")
        self.assertEqual(msg["From"].addresses[0].display_name, "Eve  To: all@example.com")
        self.assertEqual([a.display_name for a in msg["To"].addresses],
                         ["Line Break", "Bell  [31m"])
        self.assertEqual(str(msg["Subject"]),
                         "Hello  Bcc: victim@example.com    Injected body  ")
        self.assertEqual(msg.get_all("Bcc")[0].addresses[0].display_name, "Tab and ")
        self.assertEqual(len(msg.get_all("To")), 1)
        # The exact text stays in the JSON Lines and the database.
        self.assertIn("\r\n", obj["subject"])
        self.assertIn("\r\n", obj["author"]["name"])

    def test_mbox_bodies_equal_the_texts(self):
        encodings = set()
        for obj, msg in zip(self.objects, self.messages):
            with self.subTest(path=obj["file"]["path"], position=obj["position"]):
                want = body_text(obj["body"])
                if msg.get_param("format") == "flowed":
                    want = hard_lines(want)
                self.assertEqual(content_of(msg), want)
                encodings.add((msg["Content-Transfer-Encoding"], msg.get_param("format")))
        self.assertEqual(encodings, {("8bit", None), ("8bit", "flowed"),
                                     ("quoted-printable", None)})

    def test_mbox_long_lines_are_flowed_and_long_words_quoted(self):
        (_, msg), = self.by_path("LONGLINE.MSG")
        self.assertEqual((msg["Content-Transfer-Encoding"], msg.get_param("format")),
                         ("8bit", "flowed"))
        self.assertTrue(all(len(line.encode()) <= 79 for line in msg.get_content().split("\n")))
        (_, msg), = self.by_path("LONGWORD.MSG")
        self.assertEqual(msg["Content-Transfer-Encoding"], "quoted-printable")
        self.assertIn("\n" + "W" * 1500 + "\n", msg.get_content())

    def test_mbox_from_lines_in_bodies_survive(self):
        (_, msg), = self.by_path("AWKWARD.MSG")
        body = msg.get_content()
        for line in ("From here the mbox must quote.", ">From there too.", ">>From even here.",
                     "From", "Fromage is no From line.", "Trailing blanks   ",
                     "=3D stays as it is.", "Binary file to send: C:\\FILES\\DATA.ZIP"):
            self.assertIn("\n" + line + "\n", body)
        (_, msg), = self.by_path("LONGLINE.MSG")
        self.assertIn("\nFrom a short line.\n", content_of(msg))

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

    def test_mbox_emails_thread_by_the_ids_their_files_keep(self):
        def mail(name):
            (_, msg), = self.by_path(name)
            return msg
        root, reply, deeper = mail("MAILA.MSG"), mail("MAILB.MSG"), mail("MAILC.MSG")
        lost, lost_reply = mail("MAILD.MSG"), mail("MAILE.MSG")
        absent = "<x.%s@email.fileclerk.invalid>" % b"Absent <9>".hex()
        cases = [
            # name, message, In-Reply-To, References
            ("root", root, None, None),
            ("reply", reply, root["Message-ID"], [root["Message-ID"]]),
            ("reply of a reply, padded ids", deeper, reply["Message-ID"],
             [root["Message-ID"], reply["Message-ID"]]),
            ("reply to an e-mail not in the run", lost, absent, [absent]),
            ("reply under it", lost_reply, lost["Message-ID"], [absent, lost["Message-ID"]]),
            ("reply before its parent in the run", mail("EARLY.MSG"),
             "<CS-ROOT-1@email.fileclerk.invalid>", ["<CS-ROOT-1@email.fileclerk.invalid>"]),
            ("an e-mail that names its own id", mail("MAILF.MSG"), None, None),
            ("the sample e-mail, a reply", mail("MAIL.MSG"), "<Q7W9-0017@email.fileclerk.invalid>",
             ["<Q7W9-0017@email.fileclerk.invalid>"]),
        ]
        for name, msg, parent, references in cases:
            with self.subTest(name):
                self.assertEqual(msg["In-Reply-To"], parent)
                self.assertEqual(msg["References"].split() if msg["References"] else None,
                                 references)
        # Their Message-IDs stay those of their files; e-mails that answer
        # nothing (every other one of the run) name no parent.
        self.assertRegex(reply["Message-ID"], r"^<[0-9a-f]{32}\.1@fileclerk\.invalid>$")
        for obj, msg in zip(self.objects, self.messages):
            if obj["file"]["kind"] == "E-Mail" and os.path.basename(obj["file"]["path"]) not in (
                    "MAIL.MSG", "EARLY.MSG", "MAILB.MSG", "MAILC.MSG", "MAILD.MSG", "MAILE.MSG",
                    "LOOPA.MSG", "LOOPB.MSG"):
                self.assertIsNone(msg["In-Reply-To"], obj["file"]["path"])
        # A run of the replies alone: the e-mails they answer are not in it.
        alone = os.path.join(self.tmp, "replies.mbox")
        out = run([os.path.join(self.input, "MAILC.MSG"), "--mbox=" + alone])
        self.assertEqual(out.returncode, 0, out.stderr)
        (msg,) = read_mbox(alone)
        self.assertEqual(msg["Message-ID"], deeper["Message-ID"])
        self.assertEqual(msg["In-Reply-To"], "<CS-REPLY-2@email.fileclerk.invalid>")
        # Two e-mails that answer each other, and the first of them again: it
        # is under the second, and never among its own references.
        loop = [os.path.join(self.input, n) for n in ("LOOPA.MSG", "LOOPB.MSG", "LOOPA.MSG")]
        looped = os.path.join(self.tmp, "loop.mbox")
        self.assertEqual(run(loop + ["--mbox=" + looped]).returncode, 0)
        first, second, again = read_mbox(looped)
        self.assertEqual(first["In-Reply-To"], "<CS-LOOP-B@email.fileclerk.invalid>")
        self.assertEqual(second["References"].split(), [first["In-Reply-To"], first["Message-ID"]])
        self.assertEqual(again["Message-ID"], first["Message-ID"])
        self.assertEqual(again["In-Reply-To"], second["Message-ID"])
        self.assertEqual(again["References"].split(), [second["Message-ID"]])
        # The Maildir's messages carry the same references.
        maildir = read_maildir(self.maildir)
        self.assertEqual(maildir[deeper["Message-ID"]][0]["References"], deeper["References"])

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

    def test_mbox_append_leaves_out_the_messages_it_holds(self):
        box = os.path.join(self.tmp, "again-append.mbox")
        some = [os.path.join(self.input, n) for n in ("AWKWARD.MSG", "DINGHY.THR")]
        self.assertEqual(run(some + ["--mbox=" + box]).returncode, 0)
        with open(box, "rb") as f:
            before = f.read()
        out = run(some + ["--mbox=" + box, "/A"])
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertIn(b"0 messages written to the mailbox, 6 messages that it held left out.",
                      out.stderr)
        with open(box, "rb") as f:
            self.assertEqual(f.read(), before)
        # The files beside them are added, once.
        more = some + [os.path.join(self.input, "KEEL1.FRM")]
        out = run(more + ["--mbox=" + box, "--append"])
        self.assertIn(b"1 message written to the mailbox, 6 messages that it held left out.",
                      out.stderr)
        ids = [m["Message-ID"] for m in read_mbox(box)]
        self.assertEqual(len(ids), 7)
        self.assertEqual(len(set(ids)), 7)

    def test_mbox_append_onto_a_file_that_is_no_mailbox_is_refused(self):
        for name, text in (("notes.txt", b"Shopping list\nFrom the market: eggs\n"),
                           ("leading-blank.mbox", b"\nFrom a@b Thu Jan  1 00:00:00 1970\n\nx\n")):
            target = os.path.join(self.tmp, name)
            with open(target, "wb") as f:
                f.write(text)
            out = run(self.files[:3] + ["--mbox=" + target, "/A"])
            self.assertEqual(out.returncode, 1, out.stderr)
            self.assertIn(b"is no mailbox", out.stderr)
            with open(target, "rb") as f:
                self.assertEqual(f.read(), text)
        # An empty file is a mailbox without messages.
        empty = os.path.join(self.tmp, "empty.mbox")
        open(empty, "wb").close()
        self.assertEqual(run(self.files[:3] + ["--mbox=" + empty, "/A"]).returncode, 0)
        self.assertGreater(len(read_mbox(empty)), 0)

    def test_mbox_dash_is_standard_output(self):
        out = run(self.files + ["--mbox=-"])
        self.assertEqual(out.returncode, 0, out.stderr)
        with open(self.mbox, "rb") as f:
            self.assertEqual(out.stdout, f.read())
        self.assertFalse(os.path.exists("-"))
        # Beside an output on standard output it is a usage error; beside
        # an output file it is not.
        out = run(self.files[:2] + ["--mbox=-", "--json"])
        self.assertEqual((out.returncode, out.stdout), (2, b""))
        self.assertIn(b"both write to standard output", out.stderr)
        jsonl = os.path.join(self.tmp, "beside.jsonl")
        out = run(self.files[:2] + ["/MBOX:-", "--json", "-o", jsonl])
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertTrue(out.stdout.startswith(b"From "))
        for args in (["--html=-"], ["--sqlite", "-"], ["/SQL:-"], ["--maildir=-"]):
            out = run(self.files[:2] + args, cwd=self.tmp)
            self.assertEqual(out.returncode, 2, args)
            self.assertIn(b"cannot write to standard output", out.stderr)
            self.assertFalse(os.path.exists(os.path.join(self.tmp, "-")), args)

    def test_a_failed_run_leaves_the_previous_mailbox(self):
        box = os.path.join(self.tmp, "kept.mbox")
        with open(box, "wb") as f:
            f.write(b"From a@b.example Thu Jan  1 00:00:00 1970\nSubject: old\n\nold\n")
        os.chmod(box, 0o640)
        # The Maildir cannot be made once the mailbox is open: the run fails.
        out = run(self.files + ["--mbox=" + box, "--maildir=/proc/fileclerk-no-maildir"])
        self.assertEqual(out.returncode, 1, out.stderr)
        self.assertEqual([str(m["Subject"]) for m in read_mbox(box)], ["old"])
        self.assertEqual(sorted(n for n in os.listdir(self.tmp) if n.startswith("kept.mbox")),
                         ["kept.mbox"])
        # A whole run replaces it, and keeps its permissions.
        self.assertEqual(run(self.files[:1] + ["--mbox=" + box]).returncode, 0)
        self.assertNotEqual([str(m["Subject"]) for m in read_mbox(box)], ["old"])
        self.assertEqual(os.stat(box).st_mode & 0o777, 0o640)
        self.assertEqual(sorted(n for n in os.listdir(self.tmp) if n.startswith("kept.mbox")),
                         ["kept.mbox"])

    def test_seen_marks_the_messages_read(self):
        box = os.path.join(self.tmp, "seen.mbox")
        folder = os.path.join(self.tmp, "SeenMaildir")
        out = run(self.files[:6] + ["--mbox=" + box, "--maildir=" + folder, "--seen"])
        self.assertEqual(out.returncode, 0, out.stderr)
        mbox = mailbox.mbox(box, create=False)
        flags = {mbox[key].get_flags() for key in mbox.keys()}
        count = len(mbox)
        mbox.close()
        self.assertEqual(flags, {"RO"})
        found = read_maildir(folder)
        self.assertEqual(len(found), count)
        self.assertEqual({(sub, fl) for _, sub, fl in found.values()}, {("cur", "S")})
        unread = read_maildir(self.maildir)
        self.assertEqual({(sub, fl) for _, sub, fl in unread.values()}, {("new", "")})

    def test_message_ids_of_different_messages_differ(self):
        (_, one), = self.by_path("COLLIDE1.FRM")
        (_, other), = self.by_path("COLLIDE2.FRM")
        self.assertNotEqual(one["Message-ID"], other["Message-ID"])
        ids = [m["Message-ID"] for m in self.messages]
        self.assertEqual(len(set(ids)), len(ids))
        # The same message twice keeps its one id.
        twice = os.path.join(self.tmp, "twice.mbox")
        first = os.path.join(self.input, "COLLIDE1.FRM")
        copy = os.path.join(self.tmp, "COPY.FRM")
        shutil.copy(first, copy)
        run([first, copy, "--mbox=" + twice])
        self.assertEqual([m["Message-ID"] for m in read_mbox(twice)], [one["Message-ID"]] * 2)

    # --- Maildir -------------------------------------------------------------

    def test_maildir_messages_equal_the_mailbox(self):
        found = read_maildir(self.maildir)
        self.assertEqual(sorted(found), sorted(m["Message-ID"] for m in self.messages))
        # Each file holds what the mailbox holds of its message, without the
        # mboxrd quotes.
        box = mailbox.Maildir(self.maildir, factory=None, create=False)
        files = {}
        for key in box.keys():
            raw = box.get_bytes(key)
            files[re.search(rb"(?m)^Message-ID: (\S+)$", raw).group(1).decode()] = raw
        mbox = mailbox.mbox(self.mbox, create=False)
        for key in mbox.keys():
            raw = re.sub(rb"(?m)^>(>*From )", rb"\1", mbox.get_bytes(key))
            msg_id = re.search(rb"(?m)^Message-ID: (\S+)$", raw).group(1).decode()
            with self.subTest(id=msg_id):
                self.assertEqual(files[msg_id], raw)
        mbox.close()
        for sub in ("new", "cur"):
            for name in os.listdir(os.path.join(self.maildir, sub)):
                self.assertRegex(name, r"^fileclerk-[0-9a-f]{32}(:2,S)?$")
        self.assertEqual(os.listdir(os.path.join(self.maildir, "tmp")), [])

    def test_maildir_second_run_adds_and_replaces_nothing(self):
        folder = os.path.join(self.tmp, "Again")
        self.assertEqual(run(self.files[:8] + ["--maildir=" + folder]).returncode, 0)
        box = mailbox.Maildir(folder, factory=None, create=False)
        # A client reads one message (new/ to cur/, flag S) and a server
        # keeps its index beside the folders.
        key = sorted(box.keys())[0]
        msg = box.get_message(key)
        msg.set_subdir("cur")
        msg.add_flag("S")
        box[key] = msg
        with open(os.path.join(folder, "server-index"), "wb") as f:
            f.write(b"index")
        before = {sub: sorted(os.listdir(os.path.join(folder, sub))) for sub in ("new", "cur")}
        out = run(self.files[:8] + ["--maildir=" + folder])
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertIn(b"0 messages written to the Maildir, ", out.stderr)
        after = {sub: sorted(os.listdir(os.path.join(folder, sub))) for sub in ("new", "cur")}
        self.assertEqual(after, before)
        out = run(self.files[:10] + ["--maildir=" + folder])
        self.assertEqual(out.returncode, 0, out.stderr)
        want = sum(1 for o in self.objects if o["file"]["path"] in self.files[:10])
        self.assertEqual(len(read_maildir(folder)), want)

    def test_maildir_into_a_folder_of_other_files_needs_force(self):
        folder = os.path.join(self.tmp, "Documents")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "letter.txt"), "wb") as f:
            f.write(b"Dear")
        out = run(self.files[:3] + ["--maildir=" + folder])
        self.assertEqual(out.returncode, 1)
        self.assertIn(b"use --force", out.stderr)
        self.assertEqual(os.listdir(folder), ["letter.txt"])
        out = run(self.files[:3] + ["--maildir=" + folder, "--force"])
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertGreater(len(read_maildir(folder)), 0)
        with open(os.path.join(folder, "letter.txt"), "rb") as f:
            self.assertEqual(f.read(), b"Dear")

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


class DamagedHeaders(unittest.TestCase):
    """A damaged copy of a corpus (files cut short, zero bytes written into
    them, garbage behind their ends) with the hostile fixtures: Python's
    email reads every header of every message of the mailbox."""

    def test_every_header_reads(self):
        tmp = tempfile.mkdtemp(prefix="fileclerk-damaged-mail-")
        self.addCleanup(shutil.rmtree, tmp)
        whole, damaged = os.path.join(tmp, "whole"), os.path.join(tmp, "damaged")
        os.mkdir(whole)
        subprocess.run([MAKE_CORPUS, whole, "--files", "120", "--seed", "25"], check=True,
                       capture_output=True)
        subprocess.run([MAKE_FIXTURES, whole], check=True, capture_output=True)
        damage = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench",
                              "damage.sh")
        subprocess.run(["bash", damage, whole, damaged], check=True, capture_output=True)
        box = os.path.join(tmp, "damaged.mbox")
        out = run([os.path.join(damaged, n) for n in sorted(os.listdir(damaged))] +
                  ["--mbox=" + box])
        self.assertIn(out.returncode, (0, 1), out.stderr)
        messages = read_mbox(box)
        self.assertGreater(len(messages), 200)
        for i, msg in enumerate(messages):
            with self.subTest(message=i):
                for name, value in msg.items():
                    text = str(value)
                    self.assertFalse(set(text) & set("\r\n\x00\x85\u2028\u2029"), (name, text))
                    if name in ("From", "To", "Cc", "Bcc"):
                        for address in value.addresses:
                            self.assertTrue(address.addr_spec)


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
