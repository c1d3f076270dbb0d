#!/usr/bin/env python3
"""The Maildir and the mailbox in a real mail server.

    dovecot_mail_test.py FILECLERK MAKE_CORPUS MAKE_MAIL_FIXTURES

Dovecot, with a configuration, a Maildir and a folder of state of this
test's own in a temporary folder, listens on 127.0.0.1 and serves the
Maildir that --maildir wrote: imaplib reads back the count, the flags
(--seen for some files), every subject and body against the JSON Lines,
and THREAD REFERENCES against the replies of the threads. `doveadm import`
then takes the mailbox of the same files into a folder of its own, which
must hold the same messages. Skipped (77) where Dovecot is not installed.
"""

import email
import email.policy
import imaplib
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

FILECLERK, MAKE_CORPUS, MAKE_FIXTURES = sys.argv[1:4]
DOVECOT = shutil.which("dovecot") or "/usr/sbin/dovecot"
DOVEADM = shutil.which("doveadm") or "/usr/bin/doveadm"
USER, PASSWORD = "reader", "secret"


def one_line(text):
    return "".join(" " if ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F or c in "\u2028\u2029" else c
                   for c in text)


def body_text(body):
    text = body.replace("\r\n", "\n").replace("\r", "\n")
    if text and not text.endswith("\n"):
        text += "\n"
    return text


def unflowed(text):
    out = []
    for line in text.split("\n")[:-1] if text.endswith("\n") else text.split("\n"):
        if line.startswith(" "):
            line = line[1:]
        out.append(line if line.endswith(" ") else line + "\n")
    return "".join(out)


def content_of(msg):
    text = msg.get_content()
    return unflowed(text) if msg.get_param("format") == "flowed" else text


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Dovecot(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="fileclerk-dovecot-")
        # The login processes run as an unprivileged user of their own and
        # must reach the sockets below.
        os.chmod(cls.tmp, 0o755)
        cls.input = os.path.join(cls.tmp, "in")
        os.mkdir(cls.input)
        subprocess.run([MAKE_CORPUS, cls.input, "--files", "40", "--seed", "3"], check=True,
                       capture_output=True)
        subprocess.run([MAKE_FIXTURES, cls.input], check=True, capture_output=True)
        cls.files = sorted(os.path.join(cls.input, f) for f in os.listdir(cls.input))
        cls.maildir = os.path.join(cls.tmp, "Maildir")
        half = len(cls.files) // 2
        cls.seen_files = set(cls.files[:half])
        for part, extra in ((cls.files[:half], ["--seen"]), (cls.files[half:], [])):
            out = subprocess.run([FILECLERK] + part + ["--maildir=" + cls.maildir] + extra,
                                 capture_output=True)
            assert out.returncode == 0, out.stderr
        out = subprocess.run([FILECLERK] + cls.files + ["--json"], capture_output=True, check=True)
        cls.objects = [json.loads(line) for line in out.stdout.splitlines()]
        cls.mboxes = os.path.join(cls.tmp, "mboxes")
        os.mkdir(cls.mboxes)
        subprocess.run([FILECLERK] + cls.files + ["--mbox=" + os.path.join(cls.mboxes, "Imported"),
                                                  "--seen"], check=True, capture_output=True)

        # The server takes no mail user 0: run as root, the test hands the
        # mail to nobody; else the mail and the server are the user's own.
        if os.getuid() == 0:
            uid, gid = 65534, 65534
            for root, dirs, names in os.walk(cls.tmp):
                for name in dirs + names:
                    os.chown(os.path.join(root, name), uid, gid)
            users = ""
        else:
            uid, gid = os.getuid(), os.getgid()
            import pwd
            me = pwd.getpwuid(uid).pw_name
            users = f"default_internal_user = {me}\ndefault_login_user = {me}\n"
        cls.port = free_port()
        cls.conf = os.path.join(cls.tmp, "dovecot.conf")
        with open(cls.conf, "w") as f:
            f.write(f"""
base_dir = {cls.tmp}/run
state_dir = {cls.tmp}/state
log_path = {cls.tmp}/dovecot.log
{users}protocols = imap
listen = 127.0.0.1
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain
mail_location = maildir:{cls.maildir}
passdb {{
  driver = static
  args = password={PASSWORD}
}}
userdb {{
  driver = static
  args = uid={uid} gid={gid} home={cls.tmp}/home
}}
service imap-login {{
  inet_listener imap {{
    address = 127.0.0.1
    port = {cls.port}
  }}
  inet_listener imaps {{
    port = 0
  }}
}}
""")
        # The server goes into the background and keeps what it was given
        # as its output open: a file, not a pipe, that nothing waits on.
        with open(os.path.join(cls.tmp, "start.log"), "wb") as log:
            started = subprocess.run([DOVECOT, "-c", cls.conf], stdin=subprocess.DEVNULL,
                                     stdout=log, stderr=log, timeout=60)
        if started.returncode != 0:
            with open(os.path.join(cls.tmp, "start.log"), "rb") as log:
                why = log.read().decode(errors="replace")
            shutil.rmtree(cls.tmp)
            raise RuntimeError("dovecot did not start: " + why)
        cls.imap = None
        for _ in range(100):
            try:
                cls.imap = imaplib.IMAP4("127.0.0.1", cls.port, timeout=30)
                break
            except OSError:
                time.sleep(0.05)
        if cls.imap is None:
            cls.tearDownClass()
            raise RuntimeError("dovecot does not answer on 127.0.0.1")
        cls.imap.login(USER, PASSWORD)

    @classmethod
    def tearDownClass(cls):
        try:
            if cls.imap is not None:
                cls.imap.logout()
        finally:
            subprocess.run([DOVEADM, "-c", cls.conf, "stop"], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
            shutil.rmtree(cls.tmp, ignore_errors=True)

    def fetch_all(self, folder):
        """[(flags, message)] of every message of a folder, in its order."""
        typ, data = self.imap.select(folder, readonly=True)
        self.assertEqual(typ, "OK", data)
        count = int(data[0])
        typ, data = self.imap.fetch("1:%d" % count, "(FLAGS BODY.PEEK[])")
        self.assertEqual(typ, "OK")
        found = []
        for item in data:
            if not isinstance(item, tuple):
                continue
            flags = re.search(rb"FLAGS \(([^)]*)\)", item[0]).group(1).decode().split()
            # IMAP sends CR LF line ends; the files keep LF.
            raw = item[1].replace(b"\r\n", b"\n")
            found.append((flags, email.message_from_bytes(raw, policy=email.policy.default)))
        self.assertEqual(len(found), count)
        return found

    def by_source(self, found):
        """{(path, position): (flags, message)} by X-Fileclerk-Source."""
        out = {}
        for flags, msg in found:
            path, _, position = str(msg["X-Fileclerk-Source"]).rpartition("; message ")
            out[(path, int(position))] = (flags, msg)
        return out

    def check_messages(self, found, seen_paths, mboxrd=False):
        """mboxrd: the messages came through the mailbox, whose reader (as
        Python's) leaves the mboxrd quote of a body line on: it is taken
        off here."""
        self.assertEqual(len(found), len(self.objects))
        messages = self.by_source(found)
        for obj in self.objects:
            key = (obj["file"]["path"], obj["position"])
            with self.subTest(source=key):
                flags, msg = messages[key]
                self.assertEqual(str(msg["Subject"]), one_line(obj["subject"]))
                text = content_of(msg)
                if mboxrd:
                    text = re.sub(r"(?m)^>(>*From )", r"\1", text)
                want = body_text(obj["body"])
                if msg.get_param("format") == "flowed":
                    want = re.sub(r" +(?=\n|$)", "", want)
                self.assertEqual(text, want)
                self.assertEqual("\\Seen" in flags, obj["file"]["path"] in seen_paths)

    def test_the_maildir_served(self):
        self.check_messages(self.fetch_all("INBOX"), self.seen_files)

    def test_threads_by_references(self):
        self.imap.select("INBOX", readonly=True)
        typ, data = self.imap.uid("THREAD", "REFERENCES", "UTF-8", "ALL")
        self.assertEqual(typ, "OK", data)
        typ, ids = self.imap.uid("FETCH", "1:*", "(BODY.PEEK[HEADER.FIELDS (MESSAGE-ID)])")
        by_uid = {}
        for item in ids:
            if isinstance(item, tuple):
                uid = int(re.search(rb"UID (\d+)", item[0]).group(1))
                by_uid[uid] = item[1].decode().split(":", 1)[1].strip()
        # The server's parent of each message: the uid before it in a
        # parenthesised thread, "(1 2 (3)(4))" giving 2 under 1, 3 and 4
        # under 2.
        parent_of = {}
        tokens = re.findall(rb"\(|\)|\d+", data[0])
        stack, last = [], None
        for token in tokens:
            if token == b"(":
                stack.append(last)
            elif token == b")":
                last = stack.pop()
            else:
                uid = int(token)
                parent_of[uid] = last
                last = uid
        id_parent = {by_uid[u]: (by_uid[p] if p else None) for u, p in parent_of.items()}
        # Every thread message that names a parent the thread holds is under
        # it: the ids come from the mailbox's own headers.
        typ, data = self.imap.uid(
            "FETCH", "1:*", "(BODY.PEEK[HEADER.FIELDS (MESSAGE-ID IN-REPLY-TO X-FILECLERK-SOURCE)])")
        replies = 0
        email_replies = set()
        for item in data:
            if not isinstance(item, tuple):
                continue
            headers = email.message_from_bytes(item[1], policy=email.policy.default)
            parent = headers["In-Reply-To"]
            if parent and parent in id_parent:
                replies += 1
                self.assertEqual(id_parent[headers["Message-ID"]], parent)
                source = os.path.basename(str(headers["X-Fileclerk-Source"]).split(";")[0])
                if source.endswith(".MSG"):
                    email_replies.add(source)
        self.assertGreater(replies, 20)
        # The e-mails that answer e-mails of the run by the ids their files
        # keep, two of them under a reply.
        self.assertEqual(email_replies, {"MAILB.MSG", "MAILC.MSG", "MAILE.MSG", "LOOPB.MSG"})

    def test_doveadm_imports_the_mailbox(self):
        out = subprocess.run([DOVEADM, "-c", self.conf, "import", "-u", USER,
                              "mbox:" + self.mboxes, "", "mailbox", "Imported", "all"],
                             capture_output=True, timeout=120)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.check_messages(self.fetch_all("Imported"), set(self.files), mboxrd=True)


if __name__ == "__main__":
    if not os.access(DOVECOT, os.X_OK) or not os.access(DOVEADM, os.X_OK):
        print("dovecot is not installed")
        sys.exit(77)
    result = unittest.main(argv=sys.argv[:1], verbosity=1, exit=False).result
    sys.exit(0 if result.wasSuccessful() else 1)
