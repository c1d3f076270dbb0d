// The database across runs: which row stands for a file, its ids and
// digest, files that changed or are gone, skipping unchanged files, the
// upgrade of an older database, the size of the search index, and other
// programs writing the same database.
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "export/sqlite_sink.h"
#include "support/test_support.h"
#include "writer/email_writer.h"
#include "writer/forum_message_writer.h"
#include "writer/story_writer.h"
#include "writer/thread_writer.h"

namespace fileclerk {
namespace {

using test::runFileclerk;
using test::TempDir;

// The rows of a query, each row's values joined by "|" (NULL for a null).
std::string query(const std::string& dbPath, const std::string& sql) {
  return test::queryRows(dbPath, sql);
}

// The item entry and layout.text get the same string, so the item list describes the text that the
// file holds. Fields left alone keep the writer's defaults, among them one recipient, which the
// recipient counts further down rely on.
std::string mailWith(const std::string& subject, const std::string& text) {
  writer::EmailFileFields layout;
  layout.common.subject = subject;
  layout.email.items = {writer::textItem(text, 0)};
  layout.text = text;
  return writer::emailFile(layout);
}

// The numbers differ by role, so a mix-up of message, parent and thread id would show in the
// joined rows. The forum message carries its own thread id, while both messages of the thread file
// take theirs, 1234, from the thread around them.
TEST(SqliteFiles, ForumMessageAndThreadKeepTheirIds) {
  TempDir dir;
  writer::ForumMessageFileFields forum;
  forum.forum.messageId = 4711;
  forum.forum.parentId = 4700;
  forum.forum.threadId = 99;
  dir.write("FORUM.FRM", writer::forumMessageFile(forum));
  writer::ThreadFileFields thread;
  thread.thread.threadId = 1234;
  // The parent is id - 1, so message 1 gets parent 0 and message 2 gets parent 1. The 0 must come
  // back as a number, not as NULL.
  for (std::uint32_t id : {1u, 2u}) {
    writer::ThreadMessageFields m;
    m.messageId = id;
    m.parentId = id - 1;
    thread.messages.push_back(m);
  }
  dir.write("THREAD.THR", writer::threadFile(thread));
  const std::string db = dir.file("a.db");
  auto r = runFileclerk({"*.FRM", "*.THR", "--sqlite=" + db}, dir.path());
  // One message from the forum file and two from the thread make the 3.
  EXPECT_EQ(r.err, "2 files and 3 messages written to the database.\n");
  EXPECT_EQ(query(db, "SELECT f.path, m.message_id, m.parent_id, m.thread_id FROM messages m "
                      "JOIN files f ON f.id = m.file_id ORDER BY m.id"),
            "FORUM.FRM|4711|4700|99\nTHREAD.THR|1|0|1234\nTHREAD.THR|2|1|1234");
  // The CSV leaves a forum message's ids empty, as always.
  auto csv = runFileclerk({"FORUM.FRM", "/DB"}, dir.path());
  // The two empty fields after "General" stand where the database has 4711 and 4700 for this same
  // file.
  EXPECT_NE(csv.out.find("\"FORUM.FRM\",\"Forum message\",\"Forum\",\"General\",\"\",\"\","),
            std::string::npos)
      << csv.out;
}

// The database lies beside the corpus folder, not in it, and is named by its full path. That way
// the three working folders reach the same database, and the "*" of the last run cannot match it.
TEST(SqliteFiles, ThreeSpellingsOfOnePathGiveOneRow) {
  TempDir top;
  ::mkdir(top.file("corpus").c_str(), 0755);
  top.write("corpus/MAIL.MSG", mailWith("One file", "Text.\r\n"));
  const std::string db = top.file("a.db");
  // With a null buffer realpath allocates the result, so it is copied into a string and then
  // freed. The expected value is resolved this way because the temporary folder's own path may
  // lead through symbolic links.
  char* real = ::realpath(top.file("corpus/MAIL.MSG").c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const std::string canonical = real;
  std::free(real);
  // Each spelling finds the same row with --refresh, and the row keeps the
  // spelling of the last run.
  const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
      {{"./corpus/*", "--sqlite=" + db, "--refresh"}, top.path()},
      {{top.file("corpus/MAIL.MSG"), "--sqlite=" + db, "--refresh"}, ""},
      {{"*", "--sqlite=" + db, "--refresh"}, top.file("corpus")},
  };
  // The order matters: the first run has to store the file, and the two after it have to recognise
  // it under another spelling. A row looked up by the spelling alone would give a count of 2 or 3
  // in the loop.
  for (const auto& [args, cwd] : runs) {
    auto r = runFileclerk(args, cwd);
    EXPECT_EQ(r.err, args == runs[0].first
                         ? "1 file and 1 message written to the database.\n"
                         : "0 files and 0 messages written to the database.\n"
                           "1 unchanged file left as stored (the same bytes as stored).\n")
        << args[0];
    // max() is there to get the path into the same aggregate row as the count; with one row it is
    // simply that row's path.
    EXPECT_EQ(query(db, "SELECT count(*), max(canonical_path) FROM files"), "1|" + canonical);
    EXPECT_EQ(query(db, "SELECT count(*) FROM messages"), "1");
  }
  // The last run was made inside corpus with "*", so the stored spelling has lost its folder.
  EXPECT_EQ(query(db, "SELECT path FROM files"), "MAIL.MSG");
  // The digest is that of the whole file, as sha256sum gives it.
  auto [status, sum] = test::runCommand("sha256sum " + test::shellQuoted(canonical));
  ASSERT_EQ(status, 0);
  // sha256sum prints the digest, then the file name. A SHA-256 value has 256 bits, which is 64 hex
  // digits, so the first 64 characters are the digest alone.
  EXPECT_EQ(query(db, "SELECT sha256 FROM files"), sum.substr(0, 64));
}

// SQLite text is meant to be valid UTF-8, and Python's sqlite3 module fails when it decodes a text
// value that is not. A BLOB comes back as bytes instead, so one odd name does not spoil reading
// the whole table.
TEST(SqliteFiles, PathThatIsNotUtf8IsABlobThatPythonReads) {
  if (test::runCommand("python3 -c 'import sqlite3' 2>/dev/null").first != 0)
    GTEST_SKIP() << "python3 with sqlite3 is not installed";
  TempDir dir;
  // In UTF-8 the byte E9 opens a sequence of three bytes and needs two continuation bytes after
  // it. Here a dot follows, so the name cannot be taken for UTF-8 by chance.
  const std::string name = "Caf\xE9.MSG";  // Latin-1 bytes, no UTF-8
  dir.write(name, mailWith("Caf\xE9", "Text.\r\n"));
  dir.write("Plain.MSG", mailWith("Plain", "Text.\r\n"));
  const std::string db = dir.file("a.db");
  auto r = runFileclerk({"*.MSG", "--sqlite=" + db}, dir.path());
  EXPECT_EQ(r.err, "2 files and 2 messages written to the database.\n");
  // The doubled backslash leaves \xe9 for Python to read inside its bytes literal. The argument of
  // endswith has to be of the same type as the path, bytes or str, else Python raises a TypeError;
  // hence the choice by isinstance.
  const std::string script =
      "import sqlite3, sys\n"
      "db = sqlite3.connect(sys.argv[1])\n"
      "for path, canonical, kind in db.execute('SELECT path, canonical_path, kind FROM files "
      "ORDER BY id'):\n"
      "    print(type(path).__name__, repr(path), type(canonical).__name__, "
      "canonical.endswith(b'/Caf\\xe9.MSG' if isinstance(canonical, bytes) else '/Plain.MSG'), "
      "kind)\n";
  auto [status, out] = test::runCommand("python3 -c " + test::shellQuoted(script) + " " + test::shellQuoted(db));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out,
            "bytes b'Caf\\xe9.MSG' bytes True E-Mail\n"
            "str 'Plain.MSG' str True E-Mail\n");
  // A re-run finds the BLOB row again.
  auto again = runFileclerk({"*.MSG", "--sqlite=" + db, "--refresh"}, dir.path());
  // Both files are counted as unchanged, so the lookup by path works for a BLOB as well as for
  // text.
  EXPECT_EQ(again.err,
            "0 files and 0 messages written to the database.\n"
            "2 unchanged files left as stored (the same bytes as stored).\n");
  // The new text has another length, so this file is stored again without --refresh while
  // Plain.MSG is skipped.
  dir.write(name, mailWith("Caf\xE9", "Other text.\r\n"));
  again = runFileclerk({"*.MSG", "--sqlite=" + db}, dir.path());
  EXPECT_EQ(again.err,
            "1 file and 1 message written to the database.\n"
            "1 unchanged file left as stored (--refresh stores them again).\n");
  // Still two rows, one with a BLOB path and one with a text path: storing the file again neither
  // added a row nor changed the type of its path.
  EXPECT_EQ(query(db, "SELECT count(*), count(DISTINCT typeof(path)) FROM files"), "2|2");
}

TEST(SqliteFiles, FileThatBecameInvalidAndFilesThatVanished) {
  TempDir dir;
  dir.write("A.MSG", mailWith("A", "Text A.\r\n"));
  dir.write("B.MSG", mailWith("B", "Text B.\r\n"));
  dir.write("C.MSG", mailWith("C", "Text C.\r\n"));
  dir.write("D.MSG", mailWith("D", "Text D.\r\n"));
  const std::string db = dir.file("a.db");
  auto first = runFileclerk({"*.MSG", "--sqlite=" + db}, dir.path());
  EXPECT_EQ(first.err, "4 files and 4 messages written to the database.\n");

  // A is no filing-cabinet file any more, B is gone (matched by the
  // wildcard before), C is gone and named by itself; D stays as it was.
  dir.write("A.MSG", "no longer a cabinet file");
  ::unlink(dir.file("B.MSG").c_str());
  ::unlink(dir.file("C.MSG").c_str());
  // The lower-case c.msg is matched to the stored C.MSG. That file is thus met twice, once through
  // the wildcard and once by name.
  auto second = runFileclerk({"*.MSG", "c.msg", "--sqlite=" + db}, dir.path());
  EXPECT_EQ(second.status, 0);
  // The 4 files are A, B and C twice, one for each status line above, while the 2 stored files not
  // found are B and C counted once each. D is the unchanged one.
  EXPECT_EQ(second.err,
            "A.MSG        - Error: Invalid file format\n"
            "B.MSG        - Error: File not found\n"
            "C.MSG        - Error: File not found\n"
            "C.MSG        - Error: File not found\n"
            "4 files and 0 messages written to the database.\n"
            "2 stored files not found any more: their messages are removed.\n"
            "1 unchanged file left as stored (--refresh stores them again).\n");
  // The LEFT JOIN keeps files without messages, and count(m.id) gives 0 for them because it skips
  // NULL. A still exists, so it has its size, the 24 characters written above, and a digest; B and
  // C have neither. D shows that a good file keeps kind, digest and message.
  EXPECT_EQ(query(db, "SELECT f.path, f.kind, f.size, f.sha256 IS NULL, f.status, f.status_text, "
                      "count(m.id) FROM files f LEFT JOIN messages m ON m.file_id = f.id "
                      "GROUP BY f.id ORDER BY f.path"),
            "A.MSG|NULL|24|0|102|Error: Invalid file format|0\n"
            "B.MSG|NULL|NULL|1|101|Error: File not found|0\n"
            "C.MSG|NULL|NULL|1|101|Error: File not found|0\n"
            "D.MSG|E-Mail|" +
                std::to_string(mailWith("D", "Text D.\r\n").size()) + "|0|0|OK.|1");
  // Each of the four mails came with one recipient, so a count of 1 shows that those of A, B and C
  // went with their messages.
  EXPECT_EQ(query(db, "SELECT count(*) FROM recipients"), "1");
  // All four bodies held this word. Entries left in the search index for removed messages would
  // raise the count above 1.
  EXPECT_EQ(query(db, "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'text'"), "1");
  // A name that matches nothing and was never stored gets no row.
  auto typo = runFileclerk({"NOPE.MSG", "--sqlite=" + db}, dir.path());
  EXPECT_EQ(typo.err,
            "NOPE.MSG     - Error: File not found\n"
            "0 files and 0 messages written to the database.\n");
  EXPECT_EQ(query(db, "SELECT count(*) FROM files"), "4");
}

// The runs build on one another, each starting from what the one before it stored, so the expected
// counts hold in this order only. A row is current when neither the file nor the stamp of the
// settings it was written with has changed.
TEST(SqliteFiles, UnchangedFilesAreSkippedUntilRefreshOrOtherSwitches) {
  TempDir dir;
  dir.write("A.MSG", mailWith("A", "Text A.\r\n"));
  writer::ThreadFileFields cut;
  writer::ThreadMessageFields ok;
  ok.messageId = 1;
  writer::ThreadMessageFields bad;
  bad.messageId = 2;
  // This declared size makes the body of the second message unreadable, so CUT.THR ends with
  // status 105. The first message is still stored, which gives a file that is damaged but has
  // rows.
  bad.messageSize = 65504;
  cut.messages = {ok, bad};
  dir.write("CUT.THR", writer::threadFile(cut));
  // The database needs a folder of its own: in dir, the wildcard "*" would match it as an input.
  TempDir elsewhere;
  const std::string db = elsewhere.file("a.db");
  auto first = runFileclerk({"*", "--sqlite=" + db}, dir.path());
  // A.MSG gives one message and CUT.THR one, the part before the damage. The file with an error
  // still counts as written.
  EXPECT_EQ(first.err,
            "CUT.THR      - Error reading message body\n"
            "2 files and 2 messages written to the database.\n");
  const std::string rows = query(db, "SELECT id, path, status, written_by FROM files ORDER BY id");
  // The stamp names the settings of the run that wrote a row. It differs with and without message
  // texts, which is what makes a later run with the other setting write the files again.
  const std::string stamp = SqliteSink::writerStamp(true);
  EXPECT_EQ(rows, "1|A.MSG|0|" + stamp + "\n2|CUT.THR|105|" + stamp);

  // Unchanged: nothing is written, the status lines stay those of the files.
  auto second = runFileclerk({"*", "--sqlite=" + db}, dir.path());
  // The status line of CUT.THR appears again although the file was skipped; 105 is kept in its
  // row, so a skipped file does not hide its damage.
  EXPECT_EQ(second.err,
            "CUT.THR      - Error reading message body\n"
            "0 files and 0 messages written to the database.\n"
            "2 unchanged files left as stored (--refresh stores them again).\n");
  EXPECT_EQ(query(db, "SELECT id, path, status, written_by FROM files ORDER BY id"), rows);

  // A changed file is stored again, the other one not.
  dir.write("A.MSG", mailWith("A", "Text A, longer now.\r\n"));
  auto changed = runFileclerk({"*", "--sqlite=" + db}, dir.path());
  EXPECT_EQ(changed.err,
            "CUT.THR      - Error reading message body\n"
            "1 file and 1 message written to the database.\n"
            "1 unchanged file left as stored (--refresh stores them again).\n");
  // The file has CR LF at the end of the line, and the stored body has a single newline.
  EXPECT_EQ(query(db, "SELECT body FROM messages m JOIN files f ON f.id = m.file_id "
                      "WHERE f.path = 'A.MSG'"),
            "Text A, longer now.\n");

  // /NOM stores other rows: every file is written again, and once more
  // without it.
  auto nom = runFileclerk({"*", "/NOM", "--sqlite=" + db}, dir.path());
  // Without the texts, the unreadable body of CUT.THR is no obstacle: both of its messages are
  // stored and its error line is gone. So it is 3 messages here, 1 + 2, against 2 in the other
  // runs.
  EXPECT_EQ(nom.err, "2 files and 3 messages written to the database.\n");
  // Joining the two tables without a condition pairs each message with each file. That does no
  // harm here: a count of 0 bodies stays 0, and min() does not care how often a stamp occurs.
  EXPECT_EQ(query(db, "SELECT count(body), min(written_by) FROM messages, files"),
            "0|" + SqliteSink::writerStamp(false));
  auto full = runFileclerk({"*", "--sqlite=" + db}, dir.path());
  // The change of settings works in both directions, and with the texts wanted again the error of
  // CUT.THR returns as well.
  EXPECT_EQ(full.err,
            "CUT.THR      - Error reading message body\n"
            "2 files and 2 messages written to the database.\n");

  // --refresh reads everything again, and finds the same bytes as stored.
  auto refresh = runFileclerk({"*", "--sqlite=" + db, "--refresh"}, dir.path());
  EXPECT_EQ(refresh.err,
            "CUT.THR      - Error reading message body\n"
            "0 files and 0 messages written to the database.\n"
            "2 unchanged files left as stored (the same bytes as stored).\n");
  // The ids are still 1 and 2 after the files were stored several times, so a row is updated in
  // place and not deleted and added anew.
  EXPECT_EQ(query(db, "SELECT id, path, status FROM files ORDER BY id"),
            "1|A.MSG|0\n2|CUT.THR|105");
}

// The schema that fileclerk 1.0.0 wrote, as it was.
constexpr const char* kVersion1Schema = R"sql(
PRAGMA page_size = 65536;
PRAGMA journal_mode = WAL;
CREATE TABLE files(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, kind TEXT NOT NULL,
  size INTEGER NOT NULL, modified TEXT, status INTEGER NOT NULL, status_text TEXT NOT NULL);
CREATE TABLE messages(id INTEGER PRIMARY KEY,
  file_id INTEGER NOT NULL REFERENCES files(id) ON DELETE CASCADE, position INTEGER NOT NULL,
  forum TEXT, section TEXT, message_id INTEGER, parent_id INTEGER, subject TEXT, from_name TEXT,
  from_id TEXT, created TEXT, received TEXT, reply_count INTEGER, body TEXT);
CREATE INDEX messages_file ON messages(file_id);
CREATE TABLE recipients(message INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
  position INTEGER NOT NULL, kind TEXT NOT NULL CHECK (kind IN ('to','cc','bcc')), name TEXT,
  address TEXT);
CREATE INDEX recipients_message ON recipients(message);
CREATE TABLE items(message INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
  position INTEGER NOT NULL, item_type INTEGER NOT NULL, type_name TEXT NOT NULL, subject TEXT,
  file_name TEXT, path_name TEXT, size INTEGER);
CREATE INDEX items_message ON items(message);
CREATE VIRTUAL TABLE messages_fts USING fts5(subject, from_name, body, content='messages',
  content_rowid='id');
CREATE TRIGGER messages_fts_delete AFTER DELETE ON messages BEGIN
  INSERT INTO messages_fts(messages_fts, rowid, subject, from_name, body)
  VALUES ('delete', old.id, old.subject, old.from_name, old.body);
END;
CREATE TRIGGER messages_fts_update AFTER UPDATE ON messages BEGIN
  INSERT INTO messages_fts(messages_fts, rowid, subject, from_name, body)
  VALUES ('delete', old.id, old.subject, old.from_name, old.body);
  INSERT INTO messages_fts(rowid, subject, from_name, body)
  VALUES (new.id, new.subject, new.from_name, new.body);
END;
INSERT INTO files VALUES (1, 'OLD.MSG', 'E-Mail', 10, '1994-03-05 14:07:09', 0, 'OK.');
INSERT INTO files VALUES (2, 'MAIL.MSG', 'E-Mail', 10, '1994-03-05 14:07:09', 0, 'OK.');
INSERT INTO messages(id, file_id, position, subject, body) VALUES (1, 1, 1, 'Old', 'old text');
INSERT INTO messages(id, file_id, position, subject, body) VALUES (2, 2, 1, 'Stale', 'stale text');
INSERT INTO recipients VALUES (1, 1, 'to', 'Ben', '1,2');
INSERT INTO messages_fts(rowid, subject, from_name, body) SELECT id, subject, from_name, body
  FROM messages;
PRAGMA user_version = 1;
)sql";

// An old database is made by hand with one row that the run does not touch, OLD.MSG, and one that
// it replaces, MAIL.MSG. The first shows what the upgrade alone does, the second how an import
// works on upgraded rows.
TEST(SqliteFiles, VersionOneIsUpgradedInPlaceAndNewerVersionsAreRefused) {
  TempDir dir;
  const std::string db = dir.file("a.db");
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(handle, kVersion1Schema, nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(handle);
  // Closed before the run, so that this connection cannot stand in the way of the upgrade.
  sqlite3_close(handle);
  dir.write("MAIL.MSG", mailWith("Fresh", "Fresh text.\r\n"));

  auto r = runFileclerk({"MAIL.MSG", "--sqlite=" + db}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "1 file and 1 message written to the database.\n");
  // One run takes the database from version 1 to 4.
  EXPECT_EQ(query(db, "PRAGMA user_version"), "4");
  // The old rows stay, their new columns NULL; the row of the same path is
  // taken over by the new import, with the same id.
  EXPECT_EQ(query(db, "SELECT id, path, canonical_path IS NULL, sha256 IS NULL, status FROM files "
                      "ORDER BY id"),
            "1|OLD.MSG|1|1|0\n2|MAIL.MSG|0|0|0");
  // Both thread ids are NULL, for different reasons: the old row comes from a schema without that
  // column, and the new one is an e-mail, which has no thread.
  EXPECT_EQ(query(db, "SELECT f.path, m.subject, m.thread_id FROM messages m JOIN files f ON "
                      "f.id = m.file_id ORDER BY m.id"),
            "OLD.MSG|Old|NULL\nMAIL.MSG|Fresh|NULL");
  // One is Ben of the old message, the other the default recipient of the fresh mail. The old
  // MAIL.MSG had none.
  EXPECT_EQ(query(db, "SELECT count(*) FROM recipients"), "2");
  // The word was in the replaced message, so its entry in the old search index has to go together
  // with the row.
  EXPECT_EQ(query(db, "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'stale'"), "0");
  // One hit was indexed before the upgrade and one after it, so the index was carried over and is
  // still being written.
  EXPECT_EQ(query(db, "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'old OR fresh'"),
            "2");
  // In LIKE the underscore stands for any one character, so the pattern takes names that begin
  // with "messages" and go on. Of the three, version 1 had messages_file alone; the other two come
  // from the upgrade.
  EXPECT_EQ(query(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE "
                      "'messages_%' ORDER BY name"),
            "messages_created\nmessages_file\nmessages_forum");
  EXPECT_EQ(query(db, "SELECT id, damage IS NULL FROM files ORDER BY id"), "1|1\n2|1");
  EXPECT_EQ(query(db, "SELECT count(*) FROM findings"), "0");
  EXPECT_EQ(query(db, "PRAGMA foreign_key_check"), "");
  // The cascades hold after the upgrade.
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(handle, "PRAGMA foreign_keys = ON; DELETE FROM files WHERE id = 1",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Just the number is raised, to one above the 4 that this program writes; the tables stay as
  // they are. The refusal below therefore rests on the number alone.
  EXPECT_EQ(sqlite3_exec(handle, "PRAGMA user_version = 5", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(handle);
  // What remains is the fresh mail and its recipient; the message of OLD.MSG and Ben were removed
  // through two cascades, from file to message and from message to recipient.
  EXPECT_EQ(query(db, "SELECT (SELECT count(*) FROM messages), (SELECT count(*) FROM recipients)"),
            "1|1");

  // A newer schema is refused and left alone.
  auto newer = runFileclerk({"MAIL.MSG", "--sqlite=" + db, "--refresh"}, dir.path());
  EXPECT_EQ(newer.status, 1);
  EXPECT_EQ(newer.err, "Error: Database " + db +
                           ": its schema version 5 is newer than this program's (4)\n"
                           "\nError: Specified output file cannot be created.\n");
  // Even with --refresh the stored message is still there, so the version is checked before
  // anything is replaced.
  EXPECT_EQ(query(db, "SELECT count(*) FROM messages"), "1");
}

// File i holds the words from i * 1000 to i * 1000 + 199, so no word is shared between files. File
// 5, for example, has word5000 to word5199, and a search for one of them can find that file alone.
TEST(SqliteFiles, SearchIndexDoesNotGrowOverFiveReRuns) {
  TempDir dir;
  for (int i = 0; i < 20; ++i) {
    std::string text;
    for (int k = 0; k < 200; ++k) text += "word" + std::to_string(i * 1000 + k) + " ";
    dir.write("M" + std::to_string(100 + i) + ".MSG", mailWith("Mail", text + "\r\n"));
  }
  const std::string db = dir.file("a.db");
  // Each run changes one byte of every file (the subject's last letter), so
  // every row is replaced; the index and the file keep the size of the first
  // run but for the few bytes that the growing row ids take.
  std::vector<long> sizes, fileSizes;
  // The subject runs from Maila to Maile over the five runs. Its length stays the same, so the
  // file size gives no hint of the change, and --refresh makes sure that the bytes are looked at.
  for (int run = 0; run < 5; ++run) {
    for (int i = 0; i < 20; ++i) {
      std::string text;
      for (int k = 0; k < 200; ++k) text += "word" + std::to_string(i * 1000 + k) + " ";
      dir.write("M" + std::to_string(100 + i) + ".MSG",
                mailWith(std::string("Mail") + static_cast<char>('a' + run), text + "\r\n"));
    }
    auto r = runFileclerk({"*.MSG", "--sqlite=" + db, "--refresh"}, dir.path());
    EXPECT_EQ(r.err, "20 files and 20 messages written to the database.\n");
    // messages_fts_data is the table in which FTS5 keeps its index as blocks, so the summed
    // lengths are the real size of the index, apart from free space in the database file.
    sizes.push_back(std::stol(query(db, "SELECT sum(length(block)) FROM messages_fts_data")));
    fileSizes.push_back(static_cast<long>(test::fileSize(db)));
  }
  // Both limits are measured against the first run, not the previous one, so slow growth adds up
  // and shows. The index may gain less than 1 percent, the file at most 131072 bytes.
  for (std::size_t run = 1; run < 5; ++run) {
    EXPECT_LT(sizes[run], sizes[0] + sizes[0] / 100) << "run " << run + 1;
    EXPECT_LE(fileSizes[run], fileSizes[0] + 65536 * 2) << "run " << run + 1;
  }
  // The word belongs to file 5 as 5 * 1000 + 5. It was stored five times in turn, and a single hit
  // shows that the earlier four entries are gone.
  EXPECT_EQ(query(db, "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'word5005'"), "1");
  // Subjects of the last run, where 'a' + 4 gives e, are found in all 20 files; those of the run
  // before it, ending in d, must no longer be found.
  EXPECT_EQ(query(db, "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'maile'"), "20");
  EXPECT_EQ(query(db, "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'maild'"), "0");
}

// --refresh reads every file, but one whose bytes are those stored keeps its
// rows as they are (the same ids); a file that only got a new time gets it.
TEST(SqliteFiles, RefreshLeavesTheRowsOfUnchangedBytesAlone) {
  TempDir dir;
  for (int i = 0; i < 3; ++i)
    dir.write("M" + std::to_string(i) + ".MSG", mailWith("Mail", "Text " + std::to_string(i) + ".\r\n"));
  const std::string db = dir.file("a.db");
  ASSERT_EQ(runFileclerk({"*.MSG", "--sqlite=" + db}, dir.path()).status, 0);
  const std::string rows = query(db, "SELECT id, file_id, subject FROM messages ORDER BY id");
  const long size = static_cast<long>(test::fileSize(db));
  // utimensat takes the access time first and the modification time second. 1,000,000,000 seconds
  // after the start of 1970 is 2001-09-09 01:46:40 in UTC, the value expected in the modified
  // column.
  struct timespec later[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  ::utimensat(AT_FDCWD, dir.file("M1.MSG").c_str(), later, 0);
  dir.write("M2.MSG", mailWith("Mail", "Text two.\r\n"));
  for (int run = 0; run < 5; ++run) {
    auto r = runFileclerk({"*.MSG", "--sqlite=" + db, "--refresh"}, dir.path());
    // In the first round M2 is stored and M0 and M1 are left alone, M1 in spite of its new time.
    // From the second round on the stored bytes of M2 match too, which makes 3.
    EXPECT_EQ(r.err, run == 0 ? "1 file and 1 message written to the database.\n"
                                "2 unchanged files left as stored (the same bytes as stored).\n"
                              : "0 files and 0 messages written to the database.\n"
                                "3 unchanged files left as stored (the same bytes as stored).\n");
  }
  // The files got ids 1 to 3 in the order of their names, so file_id < 3 selects M0 and M1.
  // Cutting the saved rows at the last newline drops the line of M2, whose message was replaced.
  EXPECT_EQ(query(db, "SELECT id, file_id, subject FROM messages WHERE file_id < 3 ORDER BY id"),
            rows.substr(0, rows.rfind('\n')));
  EXPECT_EQ(query(db, "SELECT modified FROM files WHERE path = 'M1.MSG'"), "2001-09-09 01:46:40");
  EXPECT_LE(static_cast<long>(test::fileSize(db)), size + 65536 * 2);
  // And the next run without --refresh finds M1.MSG unchanged by its time.
  EXPECT_EQ(runFileclerk({"*.MSG", "--sqlite=" + db}, dir.path()).err,
            "0 files and 0 messages written to the database.\n"
            "3 unchanged files left as stored (--refresh stores them again).\n");
}

// The lock is held in this thread while the program runs from another, so the run has to wait and
// then finish by itself once the lock is released.
TEST(SqliteFiles, RunWaitsForAnotherWriter) {
  TempDir dir;
  for (int i = 0; i < 5; ++i)
    dir.write("M" + std::to_string(i) + ".MSG", mailWith("Mail", "Text " + std::to_string(i) + ".\r\n"));
  const std::string db = dir.file("a.db");
  // The database is made first, with M0 alone, so that the other connection finds the files table
  // to insert into.
  ASSERT_EQ(runFileclerk({"M0.MSG", "--sqlite=" + db}, dir.path()).status, 0);

  // Another program holds the write lock for a second.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
  // write. The inserted row is there to be counted at the end.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO files(path, status, status_text) "
                                "VALUES ('x', 0, '')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // The lambda refers to db and dir of this function. That holds even if an assertion below
  // returns early: the destructor of a future from std::async waits for its task, and it runs
  // before those of db and dir.
  auto run = std::async(std::launch::async,
                        [&] { return runFileclerk({"*.MSG", "--sqlite=" + db}, dir.path()); });
  // One second is long enough for the run to meet the lock and far below the 30 seconds after
  // which it would give up.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  const test::RunOutcome r = run.get();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "Waiting for another program that writes the database (at most 30 seconds)...\n"
            "4 files and 4 messages written to the database.\n"
            "1 unchanged file left as stored (--refresh stores them again).\n");
  // Five mails and the row 'x' of the other program make 6, so neither writer lost anything to the
  // other.
  EXPECT_EQ(query(db, "SELECT count(*) FROM files WHERE status = 0"), "6");
}

// Neither run finds a database at the start, so they may also compete for creating it. Each brings
// 40 files of about 600 KB, some 24 MB of text, and their file names do not overlap.
TEST(SqliteFiles, TwoRunsAtOnceBothStoreEveryFile) {
  TempDir dir;
  ::mkdir(dir.file("a").c_str(), 0755);
  ::mkdir(dir.file("b").c_str(), 0755);
  // Enough text for several commits in each run.
  const std::string text(600'000, 'x');
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    dir.write("a/A" + n + ".MSG", mailWith("A", "alpha " + n + " " + text + "\r\n"));
    dir.write("b/B" + n + ".MSG", mailWith("B", "beta " + n + " " + text + "\r\n"));
  }
  const std::string db = dir.file("a.db");
  auto first = std::async(std::launch::async,
                          [&] { return runFileclerk({"a/*", "--sqlite=" + db}, dir.path()); });
  auto second = std::async(std::launch::async,
                           [&] { return runFileclerk({"b/*", "--sqlite=" + db}, dir.path()); });
  const test::RunOutcome r1 = first.get(), r2 = second.get();
  // The summary is searched for, not compared with the whole output, because either run may also
  // have printed that it was waiting, depending on timing.
  for (const test::RunOutcome* r : {&r1, &r2}) {
    EXPECT_EQ(r->status, 0) << r->err;
    EXPECT_NE(r->err.find("40 files and 40 messages written to the database.\n"),
              std::string::npos)
        << r->err;
  }
  // A single group of 80 shows that no file is missing and none was stored without its kind.
  EXPECT_EQ(query(db, "SELECT kind, count(*) FROM files GROUP BY kind"), "E-Mail|80");
  EXPECT_EQ(query(db, "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'alpha OR beta'"),
            "80");
}

// The sink is driven directly here, in the order open, beginFile, addMessage, endFile, finish, so
// that the lock can be held from beginning to end and the result of finish() can be examined part
// by part.
TEST(SqliteFiles, GivingUpOnALockSaysWhyAndWhatWasNotStored) {
  TempDir dir;
  const std::string a = dir.write("A.MSG", mailWith("A", "Text.\r\n"));
  const std::string b = dir.write("B.MSG", mailWith("B", "Text.\r\n"));
  const std::string db = dir.file("a.db");
  {
    // This sink lives in a block of its own: it sets up the database and is gone before the lock
    // is taken. The second sink can then open the same database while the lock is held.
    SqliteSink sink(db, DatabaseOptions{});
    ASSERT_EQ(sink.open(), Refusal::None);
  }
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  test::CapturedOutput captured;
  // The notice about waiting goes to captured.notices() and is read back through captured.err().
  SqliteSink sink(db, DatabaseOptions{true, false, 200}, &captured.notices());
  ASSERT_EQ(sink.open(), Refusal::None);
  // The calls in this loop report nothing back, and endFile is even given STATUS_OK. That status
  // speaks of reading the file, not of storing it.
  for (const std::string& path : {a, b}) {
    const FileRecord file{path, FILE_EMAIL};
    sink.beginFile(file);
    MessageRecord m;
    m.kind = FILE_EMAIL;
    // The writer finds the lock taken; the run learns of it afterwards.
    sink.addMessage(m);
    sink.endFile(file, STATUS_OK);
  }
  // finish() is where the outcome is known. Files that were handed over but never committed are
  // left out of the count and named one by one in the notes.
  const ExportEnd end = sink.finish();
  EXPECT_FALSE(end.whole);
  EXPECT_EQ(sink.filesWritten(), 0u);
  // The notice is expected once, although two files were waiting to be stored.
  EXPECT_EQ(captured.err(),
            "Waiting for another program that writes the database (at most 1 seconds)...\n");
  EXPECT_EQ(end.notes, "Not stored: " + a + "\nNot stored: " + b + "\n");
  EXPECT_EQ(end.summary, "0 files and 0 messages written to the database.\n");
  // The run ends with SQLite's own reason, in the line of a database that
  // cannot be had.
  EXPECT_EQ(sink.error(), "database is locked");
  EXPECT_EQ(end.failure, "\nError: Database " + db + ": database is locked\n");
  // The lock is given back before the rows are counted. This transaction wrote nothing itself, so
  // the 0 is about the sink alone.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(query(db, "SELECT count(*) FROM files"), "0");
}

}  // namespace
}  // namespace fileclerk

namespace fileclerk {
namespace {

// Runs script in a mount namespace of its own, where it may mount a small
// file system: as root directly, else as root of a user namespace. Empty
// when neither is allowed here.
std::string privateMountPrefix() {
  // Plain unshare is tried first because it needs root; -r adds a user namespace in which the
  // caller is mapped to root.
  for (const char* prefix : {"unshare -m", "unshare -rm"}) {
    // A real mount is tried, since a system can allow the namespace and still refuse the mount.
    // The result is saved in r before rmdir, whose own status would otherwise replace it.
    const std::string probe = std::string(prefix) +
                              " sh -c 'd=$(mktemp -d) && mount -t tmpfs -o size=64k tmpfs \"$d\" "
                              "&& umount \"$d\"; r=$?; rmdir \"$d\"; exit $r' 2>/dev/null";
    if (test::runCommand(probe).first == 0) return prefix;
  }
  return std::string();
}

TEST(SqliteFiles, FullDiskCountsOnlyWhatWasCommitted) {
  const std::string prefix = privateMountPrefix();
  if (prefix.empty()) GTEST_SKIP() << "cannot exist here: no tmpfs can be mounted (no root, no user namespaces)";
  if (test::runCommand("command -v sqlite3 >/dev/null").first != 0) GTEST_SKIP() << "no sqlite3 command";
  TempDir dir;
  ::mkdir(dir.file("in").c_str(), 0755);
  ::mkdir(dir.file("disk").c_str(), 0755);
  // 24 MB of text: a commit before the disk of 20 MB is full.
  std::string text;
  // The text ends up just above 60,000 characters, and 400 mails of that size are the 24 MB.
  for (int i = 0; text.size() < 60'000; ++i) text += "word" + std::to_string(i) + " ";
  for (int i = 0; i < 400; ++i)
    dir.write("in/M" + std::to_string(1000 + i) + ".MSG",
              mailWith("Mail " + std::to_string(i), text + "\r\n"));

  // With 20 MB some files are committed before the disk is full, with 1 MB nothing can be stored.
  // Each mount vanishes with its namespace, so the second round finds the disk folder empty again.
  for (const char* size : {"20m", "1m"}) {
    // Mounting, running and counting share one shell because the mounted disk, and the database on
    // it, cannot be seen from outside. Status 99 sets a failed mount apart. The order "2>&1
    // >/dev/null" sends the error output to the caller and drops the standard output; turned
    // round, it would drop both.
    const std::string script =
        "mount -t tmpfs -o size=" + std::string(size) + " tmpfs " + test::shellQuoted(dir.file("disk")) +
        " || exit 99; " + test::shellQuoted(FILECLERK_BINARY) + " " + test::shellQuoted(dir.file("in") + "/*") +
        " --sqlite=" + test::shellQuoted(dir.file("disk/a.db")) +
        " 2>&1 >/dev/null; "
        "if [ -e " + test::shellQuoted(dir.file("disk/a.db")) + " ]; then sqlite3 " +
        test::shellQuoted(dir.file("disk/a.db")) +
        " 'SELECT count(*) || \" files and \" || (SELECT count(*) FROM messages) || "
        "\" messages stored\" FROM files'; else echo no database; fi";
    auto [status, out] = test::runCommand(prefix + " sh -c " + test::shellQuoted(script));
    // Apart from 99 the status says nothing about the program: it is that of the last command in
    // the script, sqlite3 or echo.
    ASSERT_NE(status, 99) << "mount failed";
    SCOPED_TRACE(out);
    if (std::string(size) == "1m") {
      // Not even the schema fits: the new database file is removed again.
      EXPECT_EQ(out, "Error: Database " + dir.file("disk/a.db") +
                         ": database or disk is full\n\nError: Specified output file cannot be "
                         "created.\nno database\n");
      continue;
    }
    // Every file not stored is named, the summary counts what the database
    // holds, and the run ends with SQLite's reason.
    std::size_t notStored = 0;
    // The search goes on one character after the last hit, or it would find the same line for
    // ever.
    for (std::size_t at = out.find("Not stored: "); at != std::string::npos;
         at = out.find("Not stored: ", at + 1))
      ++notStored;
    const std::size_t summary = out.find(" written to the database.\n");
    ASSERT_NE(summary, std::string::npos);
    // From the summary's fixed ending the search goes back to the newline before it, which leaves
    // a text such as "250 files and 250 messages". Were it the first line, npos + 1 would wrap to
    // 0, the right start.
    const std::size_t lineStart = out.rfind('\n', summary) + 1;
    std::string counts = out.substr(lineStart, summary - lineStart);
    // stoul stops at the first character that is not a digit, so it reads the number of files and
    // ignores the rest.
    const std::size_t files = std::stoul(counts);
    EXPECT_GT(files, 0u);
    EXPECT_LT(files, 400u);
    // The sqlite3 query words its answer like the summary, so one search compares both numbers
    // that the program claims with those that the database holds.
    EXPECT_NE(out.find(counts + " stored\n"), std::string::npos);
    // Each of the 400 files is either counted or named: with 250 stored, 150 lines must say "Not
    // stored".
    EXPECT_EQ(files + notStored, 400u);
    EXPECT_NE(out.find("\nError: Output could not be written (" + dir.file("disk/a.db") +
                       ": database or disk is full).\n"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace fileclerk
