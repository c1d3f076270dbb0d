// Tests of the SQLite wrappers: every statement is finalized exactly once,
// also across moves, and values are bound as the type they are meant to be.
#include "export/sqlite_db.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace fileclerk {
namespace {

// The statements of the connection that are not finalized yet.
int openStatements(const Connection& db) {
  int count = 0;
  for (sqlite3_stmt* st = sqlite3_next_stmt(db.handle(), nullptr); st != nullptr;
       st = sqlite3_next_stmt(db.handle(), st))
    ++count;
  return count;
}

TEST(SqliteStatement, FinalizedOnceAcrossMoves) {
  Connection db;
  ASSERT_TRUE(db.open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
  {
    Statement first = db.prepare("SELECT 1");
    ASSERT_TRUE(first);
    EXPECT_EQ(openStatements(db), 1);
    Statement second = std::move(first);
    EXPECT_FALSE(first);  // what is moved from holds nothing
    EXPECT_TRUE(second);
    EXPECT_EQ(openStatements(db), 1);
    Statement third = db.prepare("SELECT 2");
    EXPECT_EQ(openStatements(db), 2);
    second = std::move(third);  // the statement that second held goes
    EXPECT_EQ(openStatements(db), 1);
    ASSERT_EQ(second.step(), SQLITE_ROW);
    EXPECT_EQ(second.columnInt(0), 2);
    second = Statement();
    EXPECT_EQ(openStatements(db), 0);
    Statement kept = db.prepare("SELECT 3");
    EXPECT_EQ(openStatements(db), 1);
  }
  EXPECT_EQ(openStatements(db), 0);
}

TEST(SqliteStatement, ValuesKeepTheirTypes) {
  Connection db;
  ASSERT_TRUE(db.open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
  std::string error;
  ASSERT_TRUE(db.exec("CREATE TABLE t(v)", error)) << error;
  Statement insert = db.prepare("INSERT INTO t(v) VALUES (?1)");
  std::string kept = "kept text";
  const std::string withNul("a\0b", 3);
  insert.bind(1, std::numeric_limits<std::int64_t>::min());
  ASSERT_EQ(insert.step(), SQLITE_DONE);
  insert.reset();
  ASSERT_EQ(insert.bindText(1, kept, Statement::Bytes::Kept).step(), SQLITE_DONE);
  insert.reset();
  kept.assign("changed!!");  // after the reset SQLite no longer looks at it
  ASSERT_EQ(insert.bindText(1, withNul).step(), SQLITE_DONE);
  insert.reset();
  ASSERT_EQ(insert.bindBlob(1, withNul).step(), SQLITE_DONE);
  insert.reset();
  ASSERT_EQ(insert.bindNull(1).step(), SQLITE_DONE);
  insert.reset();
  // A reset clears the bindings: a value left unbound is NULL.
  ASSERT_EQ(insert.step(), SQLITE_DONE);
  EXPECT_EQ(db.lastInsertRowid(), 6);

  struct Row {
    const char* type;
    std::string value;
  };
  const Row expected[] = {{"integer", "-9223372036854775808"}, {"text", "kept text"},
                          {"text", withNul},                   {"blob", withNul},
                          {"null", ""},                        {"null", ""}};
  Statement read = db.prepare("SELECT typeof(v), CAST(v AS BLOB) FROM t ORDER BY rowid");
  for (const Row& row : expected) {
    ASSERT_EQ(read.step(), SQLITE_ROW);
    EXPECT_STREQ(read.columnText(0), row.type);
    EXPECT_EQ(read.columnBlob(1), row.value) << row.type;
  }
  EXPECT_EQ(read.step(), SQLITE_DONE);
}

TEST(SqliteConnection, FailuresGiveSqlitesReason) {
  Connection db;
  ASSERT_TRUE(db.open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
  Statement bad = db.prepare("SELEC 1");
  EXPECT_FALSE(bad);
  EXPECT_NE(std::string(db.errorMessage()).find("syntax error"), std::string::npos);
  std::string error;
  EXPECT_FALSE(db.exec("INSERT INTO missing VALUES (1)", error));
  EXPECT_EQ(error, "no such table: missing");
  EXPECT_FALSE(db.inTransaction());
  ASSERT_TRUE(db.exec("BEGIN", error));
  EXPECT_TRUE(db.inTransaction());
  db.execQuietly("ROLLBACK");
  EXPECT_FALSE(db.inTransaction());
  db.close();
  EXPECT_FALSE(db.isOpen());
  EXPECT_FALSE(db.exec("SELECT 1", error));
}

}  // namespace
}  // namespace fileclerk
