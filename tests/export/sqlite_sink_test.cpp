// The SQLite database: schema, the rows of a file, replacing rows on a re-run,
// full-text search, UTF-8 text and refused files.
#include "export/sqlite_sink.h"

#include "report/charset.h"
#include "report/date_format.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "writer/cabinet_writer.h"

namespace fileclerk {
namespace {

// Runs a query that yields one value, as text ("NULL" for a null).
std::string queryOne(const std::string& dbPath, const std::string& sql) {
  // Read-only without the create flag, so a path where no database was written gives an error
  // instead of a new empty file. The failed expectation does not end the function; value then
  // stays "(error)" if the prepare fails too.
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  std::string value = "(error)";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    if (sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(st, 0);
      // SQLite owns the text only until the statement is finalized, so it is copied into value
      // here.
      value = text ? reinterpret_cast<const char*>(text) : "NULL";
    } else {
      value = "(no row)";
    }
  }
  // Finalizing comes first because sqlite3_close refuses to close a connection that still has
  // statements. After a failed prepare st is null, which finalize accepts.
  sqlite3_finalize(st);
  sqlite3_close(db);
  return value;
}

// Each odd value aims at one conversion that the tests check: a CP1252 byte in the subject, an
// impossible month, and quotes, a tab and a control byte in the text. Changing a value here
// changes the expected strings and counts below.
MessageRecord sampleMessage() {
  MessageRecord m;
  m.kind = FILE_EMAIL;
  m.forum = "Forum";
  m.subject = "Caf\xE9 news";
  m.fromName = "Ann";
  m.fromAddress = "70000,1";
  m.created = writer::makeStamp(1994, 3, 5, 14, 7, 9);
  m.received = DateStamp{0, 0, 0, 0, 13, 0};  // month 13: no date
  m.replyCount = 2;
  m.texts = {"He said \"hi\",\tthen\x01 left.", "Bye"};
  m.textsRead = true;
  m.recipients = {{RecipientKind::To, "Ben", "1,2", false}, {RecipientKind::Cc, "Cid", "3,4", true}};
  m.items = {{0, "Text message", "Sub", "", "", 10}};
  return m;
}

TEST(SqliteSink, RowsColumnsAndSearch) {
  test::TempDir dir;
  std::string path = dir.file("a.db");
  // The content is only filler, as the rows come from the record passed to addMessage; its length
  // of 123 is what the size column must show.
  const std::string mail = dir.write("MAIL.MSG", std::string(123, 'm'));
  {
    // The sink lives in a scope of its own, so it is gone before queryOne opens the same path on
    // another connection.
    SqliteSink db(path, DatabaseOptions{});
    ASSERT_EQ(db.open(), Refusal::None);
    const FileRecord file{mail, FILE_EMAIL};
    db.beginFile(file);
    ASSERT_TRUE(db.addMessage(sampleMessage()));
    db.endFile(file, STATUS_OK);
    EXPECT_TRUE(db.ok());
    // Counted once committed.
    EXPECT_EQ(db.filesWritten(), 0u);
    EXPECT_TRUE(db.finish().whole);
    EXPECT_EQ(db.filesWritten(), 1u);
    EXPECT_EQ(db.messagesWritten(), 1u);
  }
  EXPECT_EQ(queryOne(path, "PRAGMA user_version"), "4");
  EXPECT_EQ(queryOne(path, "SELECT path||'|'||kind||'|'||size||'|'||status||'|'||"
                           "status_text FROM files"),
            mail + "|E-Mail|123|0|OK.");
  // The time depends on when the test runs, so only the shape is checked: "YYYY-MM-DD HH:MM:SS"
  // has 19 characters.
  EXPECT_EQ(queryOne(path, "SELECT length(modified) FROM files"), "19");
  EXPECT_EQ(queryOne(path, "SELECT subject FROM messages"), "Caf\u00E9 news");
  EXPECT_EQ(queryOne(path, "SELECT created FROM messages"), "1994-03-05 14:07:09");
  EXPECT_EQ(queryOne(path, "SELECT received FROM messages"), "NULL");
  EXPECT_EQ(queryOne(path, "SELECT message_id FROM messages"), "NULL");
  EXPECT_EQ(queryOne(path, "SELECT reply_count FROM messages"), "2");
  // The texts of the items joined by a blank line.
  EXPECT_EQ(queryOne(path, "SELECT body FROM messages"), "He said \"hi\",\tthen\x01 left.\n\nBye");
  EXPECT_EQ(queryOne(path, "SELECT group_concat(kind||':'||name||':'||address, ';') FROM "
                           "(SELECT * FROM recipients ORDER BY position)"),
            "to:Ben:1,2;cc:Cid:3,4");
  EXPECT_EQ(queryOne(path, "SELECT type_name||'|'||size FROM items"), "Text message|10");
  // The word occurs only in the first text, so a hit shows that the body is indexed.
  EXPECT_EQ(queryOne(path, "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'left'"),
            "1");
  EXPECT_EQ(queryOne(path, "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'caf\u00E9'"),
            "1");
}

TEST(SqliteSink, ReRunReplacesTheRowsOfAFile) {
  test::TempDir dir;
  std::string path = dir.file("a.db");
  const std::string mail = dir.write("MAIL.MSG", "m");
  const FileRecord file{mail, FILE_EMAIL};
  // The second run opens the database that the first one left. Rows added without replacing would
  // give 4 messages, 8 recipients and 4 search hits instead of 2, 4 and 2.
  for (int run = 0; run < 2; ++run) {
    SqliteSink db(path, DatabaseOptions{});
    ASSERT_EQ(db.open(), Refusal::None);
    db.beginFile(file);
    ASSERT_TRUE(db.addMessage(sampleMessage()));
    // Two equal messages within one file are both kept; only an earlier run's rows are replaced.
    ASSERT_TRUE(db.addMessage(sampleMessage()));
    db.endFile(file, STATUS_BODY_ERROR);
    EXPECT_TRUE(db.finish().whole);
  }
  EXPECT_EQ(queryOne(path, "SELECT count(*) FROM files"), "1");
  EXPECT_EQ(queryOne(path, "SELECT count(*) FROM messages"), "2");
  EXPECT_EQ(queryOne(path, "SELECT count(*) FROM recipients"), "4");
  EXPECT_EQ(queryOne(path, "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'left'"),
            "2");
  EXPECT_EQ(queryOne(path, "SELECT status FROM files"), "105");
}

TEST(SqliteSink, RefusesWhatIsNoDatabase) {
  test::TempDir dir;
  test::CapturedOutput captured;
  const std::string text = dir.write("text.db", std::string(4096, 'x'));
  const std::string missing = dir.file("missing/dir/a.db");
  // Three different causes: a file that exists but holds no SQLite header, a folder that does not
  // exist, and an empty path.
  for (const std::string& path : {text, missing, std::string()}) {
    SqliteSink db(path, DatabaseOptions{}, &captured.notices());
    EXPECT_EQ(db.open(), Refusal::CannotCreate) << path;
  }
  // Each refusal says which database, on standard error.
  const std::string& err = captured.err();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test: the
  // text file is tried first and its error must lead the output.
  EXPECT_EQ(err.rfind("Error: Database " + text + ": ", 0), 0u) << err;
  EXPECT_NE(err.find("Error: Database " + missing + ": "), std::string::npos) << err;
  EXPECT_EQ(captured.out(), "");
}

// Impossible dates are rejected, not rolled over: 2000 is a leap year and 1999 is not, April has
// 30 days, and hours end at 23.
TEST(IsoDateTime, ValidStampsOnly) {
  EXPECT_EQ(isoDateTime(writer::makeStamp(2000, 2, 29, 23, 59, 59)), "2000-02-29 23:59:59");
  EXPECT_EQ(isoDateTime(writer::makeStamp(1999, 2, 29, 0, 0, 0)), std::nullopt);
  EXPECT_EQ(isoDateTime(writer::makeStamp(1994, 4, 31, 0, 0, 0)), std::nullopt);
  EXPECT_EQ(isoDateTime(writer::makeStamp(1994, 1, 1, 24, 0, 0)), std::nullopt);
  EXPECT_EQ(isoDateTime(DateStamp{}), std::nullopt);
}

// Six bytes sample the range: 0x80 and 0x9F map to other code points, 0x81 is unassigned in CP1252
// and passes through as U+0081, and from 0xA0 up byte and code point are equal.
TEST(Cp1252ToUtf8, EveryHighByte) {
  EXPECT_EQ(cp1252ToUtf8("\x80\x81\x9F\xA0\xE9\xFF"), "\u20AC\u0081\u0178\u00A0\u00E9\u00FF");
}

}  // namespace
}  // namespace fileclerk
