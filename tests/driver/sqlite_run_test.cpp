// Whole runs into the SQLite database: the rows of every kind of file, the
// columns of an e-mail, full-text search, re-runs, damaged files and
// databases that cannot be opened.
#include <sqlite3.h>

#include <gtest/gtest.h>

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

// The e-mail that the tests below share. It has a non-ASCII subject, both lists of primary
// recipients, a copy, a blind copy, and three contents items: two texts and a GIF. The expected
// strings spell out its sizes and order, so a change here has to be carried into them.
writer::EmailFileFields richEmail() {
  writer::EmailFileFields layout;
  // The byte E9 is the single-byte form of e-acute; the database is expected to hold the same
  // letter as UTF-8, and the search finds it there.
  layout.common.subject = "Caf\xE9 meeting";
  layout.message.authorName = "Ann";
  layout.message.authorAddress = "70000,1";
  // The first primary recipient and the further ones sit in separate fields of the file, yet both
  // come out as "to" rows, Ben before Bea.
  layout.message.primary = {{"Ben", "70000,2", 0}};
  layout.message.morePrimary = std::vector<writer::RecipientFields>{{"Bea", "70000,3", 0}};
  layout.email.copies = {{"Cid", "70000,4", 0}};
  layout.email.blind = {{"Dan", "70000,5", 0}};
  // Quotes, a tab and a control character check that the body reaches the database unescaped. With
  // its line end this text is 27 bytes, the size expected in the items table.
  std::string first = "He said \"yes\",\tthen\x01left.\r\n";
  std::string second = "Second text.\r\n";
  // The second argument is the item type that the items table shows: 0 is listed as "Text
  // message", 5 as "Text object".
  layout.email.items = {writer::textItem(first, 0), writer::textItem(second, 5)};
  // The item carries names but no text. Its size is not set here and is expected as 0 in the items
  // table.
  writer::ContentsItemFields gif;
  gif.itemType = 2;
  gif.itemId = 3;
  gif.fileName = "PIC.GIF";
  gif.pathName = "C:\\PIC.GIF";
  layout.email.items.push_back(gif);
  // The text area holds both texts end to end, in the order of the items; 27 and 14 bytes follow
  // each other without a gap.
  layout.text = first + second;
  return layout;
}

// A thread in which message 2 occurs twice. The four messages written here give only three rows,
// which is why the tests count three for this file.
std::string threadBytes() {
  writer::ThreadFileFields layout;
  for (std::uint32_t id : {1u, 2u, 2u, 3u}) {
    writer::ThreadMessageFields m;
    m.messageId = id;
    // Message 1 is the root with parent 0; the others are replies to it.
    m.parentId = id == 1 ? 0 : 1;
    m.text = "Message " + std::to_string(id) + " about anchors.\r\n";
    layout.messages.push_back(m);
  }
  return writer::threadFile(layout);
}

TEST(SqliteRun, RowsOfEveryKindAndTheColumnsOfAnEmail) {
  TempDir dir;
  dir.write("MAIL.MSG", writer::emailFile(richEmail()));
  dir.write("FORUM.FRM", writer::forumMessageFile({}));
  dir.write("THREAD.THR", threadBytes());
  dir.write("NEWS.STY", writer::storyFile({}));
  dir.write("PAGE.ART", writer::articleFile({}));
  // The database lives in a folder of its own, so that "*" in the first folder names the five
  // input files and nothing else.
  TempDir elsewhere;
  std::string db = elsewhere.file("archive.db");

  auto r = runFileclerk({"*", "/MAXH", "--sqlite=" + db}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  // Seven messages are one each from the e-mail, the forum message, the story and the article, and
  // three from the thread.
  EXPECT_EQ(r.err, "5 files and 7 messages written to the database.\n");
  EXPECT_EQ(query(db, "SELECT f.path, f.kind, f.status, f.status_text, count(m.id) FROM files f "
                      "LEFT JOIN messages m ON m.file_id = f.id GROUP BY f.id ORDER BY f.path"),
            "FORUM.FRM|Forum message|0|OK.|1\n"
            "MAIL.MSG|E-Mail|0|OK.|1\n"
            "NEWS.STY|News story|0|OK.|1\n"
            "PAGE.ART|Display article|0|OK.|1\n"
            "THREAD.THR|Forum thread|0|OK.|3");
  // Line ends are stored as a bare line feed. The text of type 5 ends in a space where its line
  // end was, and the GIF adds a line of its own to the body.
  EXPECT_EQ(query(db, "SELECT m.subject, m.from_name, m.from_id, m.created, m.body FROM messages m "
                      "JOIN files f ON f.id = m.file_id WHERE f.path = 'MAIL.MSG'"),
            "Caf\u00E9 meeting|Ann|70000,1|1994-03-05 14:07:09|"
            "He said \"yes\",\tthen\x01left.\n\nSecond text. \n\nGIF file to send: C:\\PIC.GIF");
  // Ordered by message, the rows are one for the forum message, four for the e-mail and three for
  // the thread. The story and the article have no recipients.
  EXPECT_EQ(query(db, "SELECT kind, name, address FROM recipients ORDER BY message, position"),
            "to|All|\n"  // the forum message
            "to|Ben|70000,2\nto|Bea|70000,3\ncc|Cid|70000,4\nbcc|Dan|70000,5\n"
            "to|All|\nto|All|\nto|All|");
  // Only the e-mail has items. The sizes count the bytes in the file, carriage returns included:
  // 27 and 14.
  EXPECT_EQ(query(db, "SELECT item_type, type_name, file_name, path_name, size FROM items "
                      "ORDER BY position"),
            "0|Text message|||27\n5|Text object|||14\n2|GIF file|PIC.GIF|C:\\PIC.GIF|0");
  // The e-mail, the story and the article have no message number and drop out. The forum message
  // and the thread's root share position 1, but both read 1|0, so their order does not matter.
  EXPECT_EQ(query(db, "SELECT message_id, parent_id FROM messages WHERE message_id IS NOT NULL "
                      "ORDER BY position"),
            "1|0\n1|0\n2|1\n3|1");
  EXPECT_EQ(query(db, "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'anchors'"),
            "3");
  EXPECT_EQ(query(db, "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'caf\u00E9'"),
            "1");

  // The database is never one of the files that are read.
  auto self = runFileclerk({"*", "--sqlite=" + db}, elsewhere.path());
  // Here "*" matches the database itself, and the run is refused before anything is written to it.
  EXPECT_EQ(self.status, 1);
  EXPECT_EQ(self.err, "\nError: Output file is one of the input files.\n");

  // A file that two arguments name within one run has its rows replaced in
  // the same transaction; the search index stays whole.
  const std::string db2 = elsewhere.file("b.db");
  auto again = runFileclerk({"*", "*.MSG", "--sqlite=" + db2}, dir.path());
  EXPECT_EQ(again.status, 0);
  // MAIL.MSG is matched by both arguments and counted twice: 5 + 1 files and 7 + 1 messages.
  EXPECT_EQ(again.err, "6 files and 8 messages written to the database.\n");
  EXPECT_EQ(query(db2, "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'anchors'"),
            "3");
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db2.c_str(), &handle), SQLITE_OK);
  // With rank 1 the check also compares the index with the messages table it draws on, so entries
  // left over from the replaced rows would make it fail.
  EXPECT_EQ(sqlite3_exec(handle,
                         "INSERT INTO messages_fts(messages_fts, rank) VALUES('integrity-check', 1)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(handle);
  sqlite3_close(handle);
  // The tables hold each file once, although the run counted six. Rows left from the first pass
  // over MAIL.MSG would give 12 recipients and 6 items.
  EXPECT_EQ(query(db2, "SELECT (SELECT count(*) FROM files), (SELECT count(*) FROM messages), "
                      "(SELECT count(*) FROM recipients), (SELECT count(*) FROM items)"),
            "5|7|8|3");
}

TEST(SqliteRun, NoMessageLeavesTheTextsUnreadAndTheBodiesNull) {
  TempDir dir;
  dir.write("MAIL.MSG", writer::emailFile(richEmail()));
  dir.write("THREAD.THR", threadBytes());
  // A story whose text could not be read: without the texts nothing fails.
  writer::NewsStoryFileFields story;
  // The size claims far more text than the file holds, so reading the text would fail.
  story.story.storySize = 65504;
  dir.write("NEWS.STY", writer::storyFile(story));
  TempDir elsewhere;
  std::string db = elsewhere.file("a.db");
  auto r = runFileclerk({"*", "/NOM", "--sqlite=" + db}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "3 files and 5 messages written to the database.\n");
  // count(body) skips nulls, so 5|0 means five messages and no body at all.
  EXPECT_EQ(query(db, "SELECT count(*), count(body) FROM messages"), "5|0");
  EXPECT_EQ(query(db, "SELECT (SELECT count(*) FROM recipients), (SELECT count(*) FROM items)"),
            "7|3");
  // The word stands only in the thread's bodies, which were not read; "meeting" is still found
  // below because it is in a subject.
  EXPECT_EQ(query(db, "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'anchors'"),
            "0");
  EXPECT_EQ(query(db, "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'meeting'"),
            "1");
  EXPECT_EQ(query(db, "SELECT message_id FROM messages WHERE message_id IS NOT NULL ORDER BY 1"),
            "1\n2\n3");
}

TEST(SqliteRun, DamagedFileKeepsItsStatusRow) {
  TempDir dir;
  std::string bytes = threadBytes();
  // The last message's text is cut away: the messages before it stay.
  writer::ThreadFileFields layout;
  writer::ThreadMessageFields ok;
  ok.messageId = 1;
  writer::ThreadMessageFields bad;
  bad.messageId = 2;
  // The header promises 65504 bytes that are not there, so this message fails while the one before
  // it is complete.
  bad.messageSize = 65504;
  layout.messages = {ok, bad};
  dir.write("CUT.THR", writer::threadFile(layout));
  dir.write("JUNK.THR", "not a cabinet file");
  std::string db = dir.file("a.db");
  // "/SQL:" is the other spelling of the option. The database may share the folder here because
  // "*.THR" does not match it.
  auto r = runFileclerk({"*.THR", "/SQL:" + db}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "CUT.THR      - Error reading message body\n"
            "JUNK.THR     - Error: Invalid file format\n"
            "2 files and 1 message written to the database.\n");
  // The cut thread was recognised before it failed and keeps its kind; the junk file never got
  // that far, so its kind is null.
  EXPECT_EQ(query(db, "SELECT path, kind, status, status_text FROM files ORDER BY path"),
            "CUT.THR|Forum thread|105|Error reading message body\n"
            "JUNK.THR|NULL|102|Error: Invalid file format");
}

TEST(SqliteRun, EmailKeepsTheTextsReadBeforeALaterItemFails) {
  // The third text item finds the text area used up: the message
  // stays with its first text, recipients and items, the file with 105.
  writer::EmailFileFields later;
  later.message.primary = {{"Ben", "70000,2", 0}};
  writer::ContentsItemFields tooLong = writer::textItem("", 0);
  // The two texts before it take 13 + 9 = 22 bytes, the whole text area, so none of these 50 bytes
  // can be read.
  tooLong.itemSize = 50;
  later.email.items = {writer::textItem("First text.\r\n", 0), writer::textItem("Second.\r\n", 5),
                       tooLong};
  later.text = "First text.\r\nSecond.\r\n";
  // The first item already fails (it has no length): no message, only the
  // file's row.
  writer::EmailFileFields first = later;
  writer::ContentsItemFields empty = writer::textItem("", 0);
  first.email.items = {empty, writer::textItem("First text.\r\n", 0)};
  TempDir dir;
  dir.write("LATER.MSG", writer::emailFile(later));
  dir.write("FIRST.MSG", writer::emailFile(first));
  const std::string db = dir.file("a.db");

  auto r = runFileclerk({"*.MSG", "--sqlite=" + db}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "FIRST.MSG    - Error reading message body\n"
            "LATER.MSG    - Error reading message body\n"
            "2 files and 1 message written to the database.\n");
  EXPECT_EQ(query(db, "SELECT f.path, f.status, f.status_text, count(m.id) FROM files f "
                      "LEFT JOIN messages m ON m.file_id = f.id GROUP BY f.id ORDER BY f.path"),
            "FIRST.MSG|105|Error reading message body|0\n"
            "LATER.MSG|105|Error reading message body|1");
  EXPECT_EQ(query(db, "SELECT body FROM messages"), "First text.\n\nSecond. ");
  // All of these rows belong to LATER.MSG. The item that failed is still listed, hence three items
  // for two texts.
  EXPECT_EQ(query(db, "SELECT (SELECT count(*) FROM recipients), (SELECT count(*) FROM items)"),
            "1|3");
  EXPECT_EQ(query(db, "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'second'"), "1");

  // The CSV reads the first item only: its record is the same as before.
  auto csv = runFileclerk({"LATER.MSG", "FIRST.MSG", "/DB"}, dir.path());
  EXPECT_EQ(csv.status, 0);
  // The header line is cut off, leaving the one record. It has the first text only, and the date
  // in the form 03/05/94 instead of the database's 1994-03-05.
  EXPECT_EQ(csv.out.substr(csv.out.find('\n') + 1),
            "\"LATER.MSG\",\"E-Mail\",\"\",\"\",\"\",\"\",\"Subject\",\"Ben\",\"70000,2\","
            "\"Author\",\"70000,1\",\"03/05/94\",\"14:07:09\",\"First text.\n\"\n");
  // LATER.MSG has no status line here, because its failing item is not reached.
  EXPECT_EQ(csv.err, "FIRST.MSG    - Error reading message body\n");
}

TEST(SqliteRun, DatabaseThatCannotBeOpenedEndsTheRun) {
  TempDir dir;
  dir.write("NEWS.STY", writer::storyFile({}));
  // Plain text that is long enough to be looked at as a database but lacks SQLite's file header.
  dir.write("text.db", std::string(3000, 'x'));
  // SQLite's own reason comes first.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {dir.file("text.db"), "Error: Database " + dir.file("text.db") + ": file is not a database\n"},
      {dir.file("no/dir/a.db"),
       "Error: Database " + dir.file("no/dir/a.db") + ": unable to open database file\n"},
      {std::string(), ""},
  };
  for (const auto& [name, reason] : cases) {
    auto r = runFileclerk({"NEWS.STY", "--sqlite=" + name}, dir.path());
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.err, reason + "\nError: Specified output file cannot be created.\n") << name;
  }
  // The refused file must be left byte for byte as it was, not replaced by a new database.
  EXPECT_EQ(test::readFile(dir.file("text.db")), std::string(3000, 'x'));
}

}  // namespace
}  // namespace fileclerk
