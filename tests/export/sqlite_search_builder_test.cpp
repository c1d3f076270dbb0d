// The search index of a first import built by parts on threads of their
// own and joined as it is copied: it answers every kind of search as the
// index that SQLite builds from the rows, and SQLite finds it whole.
#include "export/sqlite_search_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "export/sqlite_schema.h"
#include "support/test_support.h"

namespace fileclerk {
namespace {

std::string queryText(Connection& db, const std::string& sql) {
  Statement st = db.prepare(sql.c_str());
  if (!st) return std::string("(error) ") + db.errorMessage();
  const int rc = st.step();
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? "(no row)" : db.errorMessage();
  const char* text = st.columnText(0);
  return text != nullptr ? text : "NULL";
}

// A database of the program's schema holding count messages; the texts are
// kept in texts, for the entries that point into them.
void fillMessages(Connection& db, int count, std::vector<std::string>& texts) {
  std::string error;
  ASSERT_TRUE(upgradeSchema(db, error)) << error;
  ASSERT_TRUE(db.exec("INSERT INTO files(id, path, status, status_text) VALUES (1, 'f', 0, 'OK.')",
                      error))
      << error;
  Statement insert = db.prepare(
      "INSERT INTO messages(id, file_id, position, subject, from_name, body) "
      "VALUES (?1, 1, ?1, ?2, ?3, ?4)");
  ASSERT_TRUE(insert);
  ASSERT_TRUE(db.exec("BEGIN", error));
  texts.clear();
  texts.reserve(3 * static_cast<std::size_t>(count));
  for (int i = 1; i <= count; ++i) {
    std::string body = "Log " + std::to_string(i) + ": the teak deck";
    if (i % 9 == 0) body += " and the varnish by the caf\u00E9";
    // Words of its own in every message: the index fills many segments.
    for (int k = 0; k < 150; ++k) body += " w" + std::to_string(i * 150 + k);
    texts.push_back("Log " + std::to_string(i % 17));
    texts.push_back(i % 5 == 0 ? std::string() : "Ann \u00C9lise");
    texts.push_back(std::move(body));
    insert.bind(1, i).bindText(2, texts[texts.size() - 3]);
    if (i % 5 != 0) insert.bindText(3, texts[texts.size() - 2]);  // else NULL
    insert.bindText(4, texts.back());
    ASSERT_EQ(insert.step(), SQLITE_DONE) << db.errorMessage();
    insert.reset();
  }
  ASSERT_TRUE(db.exec("COMMIT", error)) << error;
}

// The index of messages handed over in batches by a builder of the parts
// given, copied into db (which holds the messages).
void buildIndex(Connection& db, std::size_t parts, int messages, const std::vector<std::string>& texts) {
  SearchIndexBuilder builder(parts);
  ASSERT_TRUE(builder.start());
  EXPECT_EQ(builder.partsStarted(), parts);
  // Batches of a few messages, in the order of their ids, as the writer
  // hands them over.
  for (int first = 1; first <= messages; first += 40) {
    std::vector<SearchIndexBuilder::Entry> entries;
    for (int i = first; i < first + 40 && i <= messages; ++i) {
      const std::size_t at = 3 * static_cast<std::size_t>(i - 1);
      const bool noAuthor = i % 5 == 0;
      entries.push_back({i, texts[at], noAuthor ? std::string_view() : texts[at + 1], texts[at + 2]});
    }
    builder.add(nullptr, std::move(entries));
  }
  ASSERT_TRUE(builder.finish());
  std::string error;
  ASSERT_TRUE(db.exec("BEGIN", error));
  ASSERT_TRUE(builder.copyInto(db, error)) << error;
  ASSERT_TRUE(db.exec("COMMIT", error));
}

TEST(SearchIndexBuilder, PartsJoinedAnswerAsTheIndexBuiltFromTheRows) {
  struct Case {
    std::size_t parts;
    int messages;  // 40 a batch: one batch leaves the other parts empty
  };
  const Case cases[] = {{1, 2500}, {2, 2500}, {3, 2500}, {3, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE("parts " + std::to_string(c.parts) + ", messages " + std::to_string(c.messages));
    const int kMessages = c.messages;
    test::TempDir dir;
    Connection built, again, rebuilt;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    ASSERT_TRUE(built.open(dir.file("built.db"), flags));
    ASSERT_TRUE(again.open(dir.file("again.db"), flags));
    ASSERT_TRUE(rebuilt.open(dir.file("rebuilt.db"), flags));
    std::vector<std::string> texts, unused;
    fillMessages(built, kMessages, texts);
    fillMessages(again, kMessages, unused);
    fillMessages(rebuilt, kMessages, unused);
    std::string error;
    ASSERT_TRUE(rebuilt.exec("INSERT INTO messages_fts(messages_fts) VALUES ('rebuild')", error));
    buildIndex(built, c.parts, kMessages, texts);
    // However the threads ran, the same batches make the same index, byte
    // for byte.
    buildIndex(again, c.parts, kMessages, texts);
    const char* const blocks = "SELECT group_concat(id || ':' || hex(block), ',') FROM "
                               "(SELECT id, block FROM messages_fts_data ORDER BY id)";
    EXPECT_EQ(queryText(built, blocks), queryText(again, blocks));
    // The index is looked at as the next run would: on a connection of its
    // own (the one that copied it may have kept the empty index's
    // structure that it read when the schema was made).
    built.close();
    ASSERT_TRUE(built.open(dir.file("built.db"), flags));

    EXPECT_TRUE(built.exec("INSERT INTO messages_fts(messages_fts, rank) VALUES ('integrity-check', 1)",
                           error))
        << error;
    const char* const searches[] = {
        "teak", "\"teak deck\"", "NEAR(varnish cafe, 3)", "w3749*", "w12345", "w1* NOT varnish",
        "subject:\"log 3\" AND caf\u00E9", "from_name:elise", "\u00E9lise NOT log",
    };
    for (const char* search : searches) {
      const std::string sql =
          std::string("SELECT count(*) || ':' || group_concat(rowid, ',') FROM (SELECT rowid "
                      "FROM messages_fts WHERE messages_fts MATCH '") +
          search + "' ORDER BY rank, rowid)";
      EXPECT_EQ(queryText(built, sql), queryText(rebuilt, sql)) << search;
    }
    EXPECT_EQ(queryText(built, "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'teak'"),
              std::to_string(kMessages));
    // The index goes on taking rows as SQLite's own would.
    ASSERT_TRUE(built.exec("INSERT INTO messages_fts(rowid, subject, from_name, body) "
                           "VALUES (99999, 'x', 'y', 'the teak deck')",
                           error))
        << error;
    EXPECT_EQ(queryText(built, "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'teak'"),
              std::to_string(kMessages + 1));
  }
}

}  // namespace
}  // namespace fileclerk
