// The database as other programs see it and as files come and go: copies of
// stored files, files gone from a walked tree, the upgrade of a version 3
// database, and the views, stamps and search index read by Python's sqlite3
// and by sqlite-utils.
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "writer/email_writer.h"
#include "writer/thread_writer.h"

namespace fileclerk {
namespace {

using test::runFileclerk;
using test::TempDir;

std::string query(const std::string& db, const std::string& sql) { return test::queryRows(db, sql); }

// Builds an e-mail with a single text item that spans the whole text area. Equal arguments must
// give equal bytes, since the copies test relies on that; a different subject or text makes a
// different file.
std::string mailWith(const std::string& subject, const std::string& text) {
  writer::EmailFileFields layout;
  layout.common.subject = subject;
  layout.email.items = {writer::textItem(text, 0)};
  layout.text = text;
  return writer::emailFile(layout);
}

// A folder copied next to itself and imported with it: the copies get rows
// of their own that name the file they copy, and no messages; when the
// original goes, its first copy takes the messages over.
TEST(SqliteTools, CopiesKeepOneSetOfMessagesAndTakeThemOverWhenTheOriginalGoes) {
  TempDir dir;
  ::mkdir(dir.file("a").c_str(), 0755);
  ::mkdir(dir.file("b").c_str(), 0755);
  // Each name gets the same bytes in both folders, while ONE.MSG and TWO.MSG differ from each
  // other, so there are two pairs.
  for (const char* folder : {"a", "b"}) {
    dir.write(std::string(folder) + "/ONE.MSG", mailWith("One", "Anchors aweigh.\r\n"));
    dir.write(std::string(folder) + "/TWO.MSG", mailWith("Two", "Sails up.\r\n"));
  }
  const std::string db = dir.file("a.db");
  // The order of the arguments decides the roles: the files of "a" are stored first and become the
  // originals, those of "b" the copies.
  auto r = runFileclerk({"a/*", "b/*", "--sqlite=" + db}, dir.path());
  EXPECT_EQ(r.err,
            "4 files and 2 messages written to the database.\n"
            "2 files with the bytes of a stored file kept as copies, without messages of their "
            "own.\n");
  // copy_of holds the id of the original's row in the same table, so joining files to itself gives
  // pairs of copy and original.
  EXPECT_EQ(query(db, "SELECT f.path, o.path FROM files f JOIN files o ON o.id = f.copy_of "
                      "ORDER BY f.id"),
            "b/ONE.MSG|a/ONE.MSG\nb/TWO.MSG|a/TWO.MSG");
  // Two files contain the word, but only the original has a message, so the search gives one hit
  // and not two.
  EXPECT_EQ(query(db, "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'anchors'"), "1");
  // Imported again, copies are still copies (and unchanged).
  r = runFileclerk({"b/*", "--sqlite=" + db, "--refresh"}, dir.path());
  // With --refresh the files are compared by their bytes, as the wording in brackets shows;
  // without it the summary offers --refresh instead.
  EXPECT_EQ(r.err,
            "0 files and 0 messages written to the database.\n"
            "2 unchanged files left as stored (the same bytes as stored).\n");

  // The original of ONE.MSG is deleted: its copy holds its messages now.
  ::unlink(dir.file("a/ONE.MSG").c_str());
  // Only folder "a" is named, so the copy in "b" takes over the messages without being read in
  // this run.
  r = runFileclerk({"a/*", "--sqlite=" + db}, dir.path());
  // The one file written is the row of the missing ONE.MSG with its new status. TWO.MSG is the
  // unchanged one.
  EXPECT_EQ(r.err,
            "ONE.MSG      - Error: File not found\n"
            "1 file and 0 messages written to the database.\n"
            "1 stored file not found any more: its messages are removed.\n"
            "1 unchanged file left as stored (--refresh stores them again).\n");
  // Sorted by message id, b/ONE.MSG still comes before a/TWO.MSG, as the original did. A message
  // inserted anew would have received a higher id and come last.
  EXPECT_EQ(query(db, "SELECT f.path, f.copy_of IS NULL, f.status FROM messages m JOIN files f ON "
                      "f.id = m.file_id ORDER BY m.id"),
            "b/ONE.MSG|1|0\na/TWO.MSG|1|0");
  // Still one hit: the takeover neither drops the message from the index nor enters it twice.
  EXPECT_EQ(query(db, "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'anchors'"), "1");
  // The row of the deleted file stays and records why it has no messages.
  EXPECT_EQ(query(db, "SELECT status_text FROM files WHERE path = 'a/ONE.MSG'"),
            "Error: File not found");
  // A copy that is changed is a file of its own again.
  dir.write("b/TWO.MSG", mailWith("Two", "Sails down.\r\n"));
  r = runFileclerk({"b/TWO.MSG", "--sqlite=" + db}, dir.path());
  EXPECT_EQ(r.err, "1 file and 1 message written to the database.\n");
  // copy_of is null again, and the file has a message of its own.
  EXPECT_EQ(query(db, "SELECT copy_of IS NULL FROM files WHERE path = 'b/TWO.MSG'"), "1");
  // The hits are "Sails up." in a/TWO.MSG and "Sails down." in b/TWO.MSG; as long as the two were
  // equal there was one.
  EXPECT_EQ(query(db, "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'sails'"), "2");
}

// A recursive run over a tree stops claiming the messages of files gone from
// any of its folders, whether the argument is the folder or a wildcard.
TEST(SqliteTools, FilesGoneFromAWalkedTreeLoseTheirMessages) {
  TempDir dir;
  ::mkdir(dir.file("top").c_str(), 0755);
  ::mkdir(dir.file("top/sub").c_str(), 0755);
  ::mkdir(dir.file("top/sub/deep").c_str(), 0755);
  dir.write("top/A.MSG", mailWith("A", "Text A.\r\n"));
  dir.write("top/sub/B.MSG", mailWith("B", "Text B.\r\n"));
  dir.write("top/sub/deep/C.MSG", mailWith("C", "Text C.\r\n"));
  dir.write("top/sub/deep/D.MSG", mailWith("D", "Text D.\r\n"));
  // The database lies beside "top" and not inside it, so the walk does not come across it.
  const std::string db = dir.file("a.db");
  auto r = runFileclerk({"top", "--recursive", "--sqlite=" + db}, dir.path());
  EXPECT_EQ(r.err, "4 files and 4 messages written to the database.\n");

  ::unlink(dir.file("top/sub/B.MSG").c_str());
  r = runFileclerk({"top", "--recursive", "--sqlite=" + db}, dir.path());
  // B.MSG lay one folder down and was not named, so its absence is noticed by comparing the stored
  // files under "top" with those the walk finds. A, C and D are the three unchanged ones.
  EXPECT_EQ(r.err,
            "B.MSG        - Error: File not found\n"
            "1 file and 0 messages written to the database.\n"
            "1 stored file not found any more: its messages are removed.\n"
            "3 unchanged files left as stored (--refresh stores them again).\n");
  // A wildcard walks the tree too; a file of another name is not its business.
  ::unlink(dir.file("top/sub/deep/C.MSG").c_str());
  // C.MSG is already gone, but its name does not match "D*", so this run says nothing about it and
  // leaves its messages in place.
  r = runFileclerk({"top/D*", "--recursive", "--sqlite=" + db}, dir.path());
  EXPECT_EQ(r.err, "0 files and 0 messages written to the database.\n"
                   "1 unchanged file left as stored (--refresh stores them again).\n");
  r = runFileclerk({"top/*.MSG", "--recursive", "--sqlite=" + db}, dir.path());
  // Both missing files are reported and counted as written, but only C.MSG still had messages to
  // lose; those of B.MSG went in the earlier run. Hence 2 files, but 1 in the third line.
  EXPECT_EQ(r.err,
            "B.MSG        - Error: File not found\n"
            "C.MSG        - Error: File not found\n"
            "2 files and 0 messages written to the database.\n"
            "1 stored file not found any more: its messages are removed.\n"
            "2 unchanged files left as stored (--refresh stores them again).\n");
  // The left join keeps the files without messages in the result, where they count 0. The order by
  // id also shows that B and C kept their rows.
  EXPECT_EQ(query(db, "SELECT f.path, count(m.id), f.status_text FROM files f LEFT JOIN messages "
                      "m ON m.file_id = f.id GROUP BY f.id ORDER BY f.id"),
            "top/A.MSG|1|OK.\ntop/sub/B.MSG|0|Error: File not found\n"
            "top/sub/deep/C.MSG|0|Error: File not found\ntop/sub/deep/D.MSG|1|OK.");
}

// A file whose rows the database refuses in the middle of a commit: the
// commit is rolled back, the files before it are written again and kept, and
// the failing file and those after it are named as not stored.
TEST(SqliteTools, AFailingFileLeavesTheFilesBeforeItStored) {
  TempDir dir;
  for (const char* name : {"A", "B", "C", "D"})
    dir.write(std::string(name) + ".MSG", mailWith(name, std::string("Text ") + name + ".\r\n"));
  const std::string db = dir.file("a.db");
  // This first run creates the tables, since the trigger below needs a messages table to attach
  // to. It also stores the A.MSG that is replaced later.
  ASSERT_EQ(runFileclerk({"A.MSG", "--sqlite=" + db}, dir.path()).status, 0);
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  // The trigger stands in for a database error in the middle of a run. It refuses the message with
  // subject C, and its text "no C here" has to turn up in the program's error message.
  ASSERT_EQ(sqlite3_exec(handle,
                         "CREATE TRIGGER refuse BEFORE INSERT ON messages WHEN new.subject = 'C' "
                         "BEGIN SELECT RAISE(ABORT, 'no C here'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(handle);
  // An unchanged A.MSG would be skipped. Changed, it has to be replaced in the same run that fails
  // at C.MSG, which shows whether the replacement survives the rollback.
  dir.write("A.MSG", mailWith("A", "Text A, changed.\r\n"));
  auto r = runFileclerk({"*.MSG", "--sqlite=" + db}, dir.path());
  // A failed write ends with status 5, unlike damaged input files, which leave the status at 0.
  EXPECT_EQ(r.status, 5);
  // Nothing is wrong with D.MSG itself; it is listed because it comes after the failing file. The
  // counts cover A.MSG and B.MSG, which are kept.
  EXPECT_EQ(r.err, "Not stored: C.MSG\nNot stored: D.MSG\n"
                   "2 files and 2 messages written to the database.\n"
                   "\nError: Output could not be written (" + db + ": no C here).\n");
  // The new text of A.MSG is there. The old text would mean that the rollback had undone the file
  // and it was not written again.
  EXPECT_EQ(query(db, "SELECT f.path, m.body FROM messages m JOIN files f ON f.id = m.file_id "
                      "ORDER BY f.path"),
            "A.MSG|Text A, changed.\n\nB.MSG|Text B.\n");
  // C.MSG and D.MSG have no row at all, not even one with an error status.
  EXPECT_EQ(query(db, "SELECT count(*) FROM files"), "2");
  // The search index has gone through the same rollback and second writing; it finds the two
  // stored bodies, without a leftover of the old A.MSG.
  EXPECT_EQ(query(db, "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'text'"), "2");
}

// The schema that fileclerk wrote at version 3, with one file of rows.
constexpr const char* kVersion3Schema = R"sql(
CREATE TABLE messages(
  id INTEGER PRIMARY KEY,
  file_id INTEGER NOT NULL REFERENCES files(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  forum TEXT, section TEXT, message_id INTEGER, parent_id INTEGER, subject TEXT,
  from_name TEXT, from_id TEXT, created TEXT, received TEXT, reply_count INTEGER,
  body TEXT, thread_id INTEGER);
CREATE INDEX messages_file ON messages(file_id);
CREATE TABLE recipients(
  message INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('to','cc','bcc')),
  name TEXT, address TEXT);
CREATE INDEX recipients_message ON recipients(message);
CREATE TABLE items(
  message INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
  position INTEGER NOT NULL, item_type INTEGER NOT NULL, type_name TEXT NOT NULL,
  subject TEXT, file_name TEXT, path_name TEXT, size INTEGER);
CREATE INDEX items_message ON items(message);
CREATE VIRTUAL TABLE messages_fts USING fts5(
  subject, from_name, body, content='messages', content_rowid='id');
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
CREATE TABLE files(
  id INTEGER PRIMARY KEY, path TEXT NOT NULL, canonical_path TEXT UNIQUE, kind TEXT,
  size INTEGER, modified TEXT, modified_ns INTEGER, sha256 TEXT, written_by TEXT,
  status INTEGER NOT NULL, status_text TEXT NOT NULL, damage TEXT);
CREATE INDEX files_path ON files(path);
CREATE INDEX messages_created ON messages(created);
CREATE INDEX messages_forum ON messages(forum, created);
CREATE TABLE findings(
  file_id INTEGER NOT NULL REFERENCES files(id) ON DELETE CASCADE,
  message INTEGER, item INTEGER, offset INTEGER NOT NULL, kind TEXT NOT NULL,
  severity TEXT NOT NULL CHECK (severity IN ('damage','unusual')), text TEXT NOT NULL);
CREATE INDEX findings_file ON findings(file_id);
INSERT INTO files VALUES (7, 'OLD.THR', '/nowhere/OLD.THR', 'Forum thread', 10, NULL, NULL,
  'ab', 'fileclerk 1.0.0, schema 3', 0, 'OK.', NULL);
INSERT INTO messages VALUES (40, 7, 1, 'Sailing', 'Boats', 1, 0, 'Old keel', 'Ann', '1,2',
  '1994-01-02 03:04:05', NULL, 1, 'A café on the quay.', 99);
INSERT INTO messages VALUES (41, 7, 2, 'Sailing', 'Boats', 2, 1, 'Re: Old keel', 'Ben', '3,4',
  '1994-01-03 03:04:05', NULL, 0, 'Anchors too.', 99);
INSERT INTO recipients VALUES (40, 1, 'to', 'Cid', '5,6');
INSERT INTO findings VALUES (7, 1, NULL, 12, 'text-cut', 'damage', 'cut');
INSERT INTO messages_fts(messages_fts) VALUES ('rebuild');
PRAGMA user_version = 3;
)sql";

// Builds a version 3 database by hand, lets an ordinary run add one file to it, and then checks
// that the old rows, their ids and the links between them came through the upgrade.
TEST(SqliteTools, VersionThreeIsUpgradedWithItsRowsAndTheirIds) {
  TempDir dir;
  const std::string db = dir.file("a.db");
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(handle, kVersion3Schema, nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(handle);
  // The handle is closed first so that the program opens the database with no other connection on
  // it.
  sqlite3_close(handle);
  dir.write("NEW.MSG", mailWith("New", "Fresh anchors.\r\n"));
  auto r = runFileclerk({"NEW.MSG", "--sqlite=" + db}, dir.path());
  // The summary counts the new file only. The stored OLD.THR has a path that does not exist, but
  // no argument covers it, so it is not reported as missing.
  EXPECT_EQ(r.err, "1 file and 1 message written to the database.\n");
  EXPECT_EQ(query(db, "PRAGMA user_version"), "4");
  // The old messages keep the ids 40 and 41 and their file 7, and the new rows continue with 42
  // and 8. The e-mail belongs to no thread, so its thread_id is null.
  EXPECT_EQ(query(db, "SELECT id, file_id, subject, created, thread_id FROM messages ORDER BY id"),
            "40|7|Old keel|1994-01-02 03:04:05|99\n41|7|Re: Old keel|1994-01-03 03:04:05|99\n"
            "42|8|New|1994-03-05 14:07:09|NULL");
  // Version 3 declared both columns as TEXT. The declared type matters to readers such as Python's
  // sqlite3, which picks its converters by it.
  EXPECT_EQ(query(db, "SELECT name, type FROM pragma_table_info('messages') WHERE name IN "
                      "('created', 'received')"),
            "created|TIMESTAMP\nreceived|TIMESTAMP");
  // The index covers an old message (41) and the new one (42), so it still matches the ids after
  // the upgrade and goes on being filled.
  EXPECT_EQ(query(db, "SELECT rowid FROM messages_fts WHERE messages_fts MATCH 'anchors' "
                      "ORDER BY rowid"),
            "41\n42");
  // The body has "café"; the search without the accent finds it because the index folds accents.
  EXPECT_EQ(query(db, "SELECT rowid FROM messages_fts WHERE messages_fts MATCH 'cafe'"), "40");
  // Recipients refer to messages by id, so Cid is found only if message 40 kept its number. The
  // second row is the default recipient of the new e-mail.
  EXPECT_EQ(query(db, "SELECT r.message, r.name FROM recipients r JOIN messages m ON m.id = "
                      "r.message ORDER BY r.message"),
            "40|Cid\n42|Recipient");
  EXPECT_EQ(query(db, "SELECT count(*) FROM findings WHERE file_id = 7"), "1");
  EXPECT_EQ(query(db, "PRAGMA foreign_key_check"), "");
  EXPECT_EQ(query(db, "PRAGMA integrity_check"), "ok");
  // The view is not part of the version 3 schema above, so the upgrade must have added it. The
  // e-mail, which has no thread, is not in it.
  EXPECT_EQ(query(db, "SELECT file, thread_id, position, subject FROM thread_messages"),
            "OLD.THR|99|1|Old keel\nOLD.THR|99|2|Re: Old keel");
  // The cascades hold on the new messages table.
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  // Foreign keys are enforced per connection, so they are switched on before the delete. Removing
  // file 7 must take messages 40 and 41 with it, and through them Cid, leaving one message and one
  // recipient.
  EXPECT_EQ(sqlite3_exec(handle, "PRAGMA foreign_keys = ON; DELETE FROM files WHERE id = 7",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(handle);
  EXPECT_EQ(query(db, "SELECT (SELECT count(*) FROM messages), (SELECT count(*) FROM recipients)"),
            "1|1");
}

// What a user of Python's sqlite3 and of sqlite-utils gets: the views with
// their columns, the stamps as timestamps, and the search index found as one.
class SqliteToolsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    writer::ThreadFileFields thread;
    writer::ThreadMessageFields first, reply;
    first.messageId = 1;
    // The text packs in an apostrophe, a Windows path and a hyphenated word, the terms that the
    // search test has to quote.
    first.text = "Don't trust C:\\PHOTOS with the e-mail.\r\n";
    reply.messageId = 2;
    reply.parentId = 1;
    // One message covers two checks: the accent, searched as "cafe", and "anchors", which occurs
    // in no other message.
    reply.text = "Caf\xE9 anchors.\r\n";
    thread.messages = {first, reply};
    dir_.write("KEEL.THR", writer::threadFile(thread));
    writer::EmailFileFields mail;
    mail.common.subject = "Mail";
    // Two recipients in one list must get the positions 1 and 2 in the recipients view.
    mail.message.primary = {{"Ann", "1,2", 0}, {"Ben", "3,4", 0}};
    mail.email.items = {writer::textItem("Hello.\r\n", 0)};
    mail.text = "Hello.\r\n";
    dir_.write("MAIL.MSG", writer::emailFile(mail));
    db_ = dir_.file("a.db");
    // The database shares the folder with the input and does not exist yet; an existing one would
    // be matched by "*" and the run refused. KEEL.THR is stored before MAIL.MSG, so the thread has
    // messages 1 and 2 and the e-mail has 3.
    ASSERT_EQ(runFileclerk({"*", "--sqlite=" + db_}, dir_.path()).status, 0);
  }
  TempDir dir_;
  std::string db_;
};

TEST_F(SqliteToolsRun, ViewsGiveTheJoinsAndPythonReadsTheStampsAsTimestamps) {
  if (test::runCommand("python3 -c 'import sqlite3' 2>/dev/null").first != 0)
    GTEST_SKIP() << "python3 with sqlite3 is not installed";
  // PARSE_DECLTYPES makes Python convert values by the declared type of their column, so a created
  // column declared as TIMESTAMP yields a datetime and one declared as TEXT a plain string.
  const std::string script =
      "import sqlite3, sys\n"
      "db = sqlite3.connect(sys.argv[1], detect_types=sqlite3.PARSE_DECLTYPES)\n"
      "for row in db.execute('SELECT file, file_kind, position, substr(body, 1, 5) FROM "
      "message_files ORDER BY message'):\n"
      "    print(*row, sep='|')\n"
      "for row in db.execute('SELECT message, position, kind, name, address FROM "
      "message_recipients ORDER BY message, position'):\n"
      "    print(*row, sep='|')\n"
      "for row in db.execute('SELECT file, message_id, parent_id, substr(body, 1, 5) FROM "
      "thread_messages'):\n"
      "    print(*row, sep='|')\n"
      "created = db.execute('SELECT created FROM messages WHERE created IS NOT NULL').fetchone()[0]\n"
      "print(type(created).__name__)\n"
      "sql = db.execute(\"SELECT sql FROM sqlite_master WHERE name = 'messages_fts'\").fetchone()[0]\n"
      "print('content=\"messages\"' in sql)\n";
  auto [status, out] = test::runCommand("python3 -c " + test::shellQuoted(script) + " " + test::shellQuoted(db_));
  EXPECT_EQ(status, 0);
  // substr counts characters and not bytes, so the five of the second message are "Café" and a
  // space. The final True says that the index names its table as content="messages" with double
  // quotes, the form in which sqlite-utils recognises a search index.
  EXPECT_EQ(out,
            "KEEL.THR|Forum thread|1|Don't\nKEEL.THR|Forum thread|2|Caf\u00e9 \n"
            "MAIL.MSG|E-Mail|1|Hello\n"
            "1|1|to|All|\n2|1|to|All|\n3|1|to|Ann|1,2\n3|2|to|Ben|3,4\n"
            "KEEL.THR|1|0|Don't\nKEEL.THR|2|1|Caf\u00e9 \n"
            "datetime\nTrue\n");
}

// The search terms that the README tells to quote: as they stand they are
// errors of the search syntax, quoted they find their messages; phrases,
// NEAR and the folding of accents work. Searched as users search: from
// Python with the term bound, and with sqlite-utils.
TEST_F(SqliteToolsRun, QuotedSearchTermsAndSqliteUtilsSearch) {
  if (test::runCommand("python3 -c 'import sqlite3' 2>/dev/null").first != 0)
    GTEST_SKIP() << "python3 with sqlite3 is not installed";
  // Each term is bound as a parameter, so only the search syntax can object to it, not SQL. A
  // syntax error is printed as "error" in place of the count, and the loop goes on with the next
  // term.
  const std::string script =
      "import sqlite3, sys\n"
      "db = sqlite3.connect(sys.argv[1])\n"
      "for term in sys.argv[2:]:\n"
      "    try:\n"
      "        n = db.execute('SELECT count(*) FROM messages_fts WHERE messages_fts MATCH ?', "
      "(term,)).fetchone()[0]\n"
      "    except sqlite3.OperationalError:\n"
      "        n = 'error'\n"
      "    print(term, n, sep='|')\n";
  // Two layers of quoting meet here: the shell removes the outer quotes, and the double quotes
  // inside them reach the search as its own. The first three terms arrive bare, the next three are
  // the same terms quoted.
  auto [status, out] =
      test::runCommand("python3 -c " + test::shellQuoted(script) + " " + test::shellQuoted(db_) +
            " e-mail \"don't\" 'C:\\PHOTOS' '\"e-mail\"' '\"don'\\''t\"' '\"C:\\PHOTOS\"' cafe "
            "'\"with the e-mail\"' 'NEAR(trust photos, 3)' 'NEAR(trust anchors, 3)'");
  EXPECT_EQ(status, 0);
  // In the first message one word, the "C" of the path, stands between "trust" and "photos", which
  // is within the 3 allowed. "trust" and "anchors" are in different messages, so NEAR finds
  // nothing.
  EXPECT_EQ(out,
            "e-mail|error\ndon't|error\nC:\\PHOTOS|error\n"
            "\"e-mail\"|1\n\"don't\"|1\n\"C:\\PHOTOS\"|1\ncafe|1\n"
            "\"with the e-mail\"|1\nNEAR(trust photos, 3)|1\nNEAR(trust anchors, 3)|0\n");
  // The Python checks have already run at this point; only the part with sqlite-utils is skipped.
  if (test::runCommand("command -v sqlite-utils >/dev/null").first != 0)
    GTEST_SKIP() << "sqlite-utils is not installed";
  // The second value is the position of the message found, not a number of hits: "anchors" is in
  // the reply at position 2, "e-mail" in the root at position 1.
  for (const auto& [term, found] : std::vector<std::pair<std::string, std::string>>{
           {"anchors", "2"}, {"\"e-mail\"", "1"}}) {
    // Standard error is joined to the output so that a failing command shows its reason in the
    // test's message.
    auto [code, rows] = test::runCommand("sqlite-utils search " + test::shellQuoted(db_) + " messages " +
                              test::shellQuoted(term) + " -c position --csv 2>&1");
    EXPECT_EQ(code, 0) << rows;
    // The comparison covers the whole output, the header and one row, so a second hit would fail
    // it as well. The CSV lines end in a carriage return and a line feed.
    EXPECT_EQ(rows, "position\r\n" + found + "\r\n") << term;
  }
}

}  // namespace
}  // namespace fileclerk
