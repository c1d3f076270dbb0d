// The search index when it is built in one go: by the first import into a
// new database, beside the rows, and by a run that replaces most of the
// stored messages, from the rows at its end. Either answers as an index
// brought up to date file by file, and a database whose run was killed
// meanwhile is never taken for a whole one.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "export/sqlite_schema.h"
#include "support/test_support.h"
#include "writer/email_writer.h"

extern char** environ;

namespace fileclerk {
namespace {

using test::runFileclerk;
using test::TempDir;

std::string query(const std::string& db, const std::string& sql) { return test::queryRows(db, sql); }

// Statements run by the sqlite3 shell, with their rows and errors.
std::string shell(const std::string& db, const std::string& sql) {
  return test::commandOutput("sqlite3 " + test::shellQuoted(db) + " " + test::shellQuoted(sql) +
                             " 2>&1");
}

std::string mailWith(const std::string& subject, const std::string& text) {
  writer::EmailFileFields layout;
  layout.common.subject = subject;
  layout.email.items = {writer::textItem(text, 0)};
  layout.text = text;
  return writer::emailFile(layout);
}

// Texts with accents (Windows-1252 bytes), phrases and words near each
// other, and enough messages that the index has more than one segment.
void writeMails(const TempDir& dir, int count) {
  for (int i = 0; i < count; ++i) {
    std::string text = "Message " + std::to_string(i) + ": the teak deck";
    if (i % 3 == 0) text += " needs varnish before the caf\xE9 opens";
    if (i % 5 == 0) text += ". CAF\xC9 au lait on the varnish deck";
    if (i % 7 == 0) text += ". A word or two about the keel and then the teak";
    for (int k = 0; k < i % 11; ++k) text += " filler" + std::to_string(k * i % 97);
    dir.write("M" + std::to_string(i) + ".MSG", mailWith("Boat " + std::to_string(i % 13), text + ".\r\n"));
  }
}

const char* const kSearches[] = {
    "teak",
    "\"teak deck\"",
    "\"deck teak\"",
    "NEAR(varnish cafe, 3)",
    "NEAR(keel teak, 2)",
    "NEAR(keel teak, 3)",
    "caf\u00E9",
    "CAFE",
    "subject:\"boat 7\"",
    "fill*",
    "varnish NOT keel",
};

// The index of a first import gives the same answers, in the same order of
// rank, as the index that a database brings up to date as its files come
// in, and both are whole by FTS5's own check against the stored texts.
TEST(SqliteFirstImport, ItsIndexAnswersAsOneFilledFileByFile) {
  TempDir dir;
  writeMails(dir, 400);
  const std::string fresh = dir.file("fresh.db");
  auto r = runFileclerk({"*.MSG", "--sqlite=" + fresh}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "400 files and 400 messages written to the database.\n");

  // The same files into a database that holds a file already: they enter
  // its index commit by commit.
  const std::string grown = dir.file("grown.db");
  dir.write("FIRST.MSG", mailWith("First", "Nothing else.\r\n"));
  ASSERT_EQ(runFileclerk({"FIRST.MSG", "--sqlite=" + grown}, dir.path()).status, 0);
  ASSERT_EQ(runFileclerk({"M*.MSG", "--sqlite=" + grown}, dir.path()).status, 0);
  ASSERT_EQ(runFileclerk({"FIRST.MSG", "--sqlite=" + grown, "--refresh"}, dir.path()).status, 0);
  // The message ids differ by the first file: compared by subject and text.
  const std::string byText =
      "SELECT group_concat(m.subject || '/' || substr(m.body, 1, 12), ',') FROM messages m "
      "JOIN (SELECT rowid AS id, rank FROM messages_fts WHERE messages_fts MATCH '";
  for (const char* search : kSearches) {
    const std::string sql = byText + search + "') s ON s.id = m.id ORDER BY s.rank, m.body";
    EXPECT_EQ(query(fresh, sql), query(grown, sql)) << search;
  }
  // What each search finds: the phrases and NEAR by the places of words,
  // 'café' and 'CAFÉ' by 'cafe' too.
  const std::pair<const char*, const char*> kCounts[] = {
      {"\"teak deck\"", "400"}, {"\"deck teak\"", "0"},
      {"NEAR(keel teak, 2)", "0"}, {"NEAR(keel teak, 3)", "58"},
      {"cafe", "187"},  // every third and fifth mail: 134 + 80, less the 27 with both
  };
  for (const auto& [search, count] : kCounts)
    EXPECT_EQ(query(fresh, std::string("SELECT count(*) FROM messages_fts WHERE messages_fts MATCH '") +
                               search + "'"),
              count)
        << search;
  // The indexes and triggers that the import left out while it wrote are
  // there when it is done.
  EXPECT_EQ(query(fresh, "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master "
                         "WHERE type IN ('index', 'trigger') AND name NOT LIKE 'sqlite%' ORDER BY name)"),
            "files_copy_of files_path files_sha256 findings_file items_message messages_created "
            "messages_file messages_forum messages_fts_delete messages_fts_update recipients_message");
  for (const std::string& db : {fresh, grown}) {
    EXPECT_EQ(shell(db, "INSERT INTO messages_fts(messages_fts, rank) VALUES ('integrity-check', 1); "
                        "PRAGMA user_version; PRAGMA journal_mode"),
              std::to_string(kSchemaVersion) + "\nwal\n")
        << db;
    // Deleting and changing rows still goes through the index's triggers.
    EXPECT_EQ(shell(db, "DELETE FROM messages WHERE subject = 'Boat 3'; "
                        "UPDATE messages SET body = 'plain' WHERE subject = 'Boat 4'; "
                        "INSERT INTO messages_fts(messages_fts, rank) VALUES ('integrity-check', 1); "
                        "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'plain'"),
              "31\n")
        << db;
  }
}

// Files with many words of their own, whose index the first import writes
// in some thirty segments (more than it lets come together before it merges
// them) and merges while it fills: it answers as the index that
// FTS5 builds from the stored rows in one go, in the same order of rank,
// and both pass FTS5's own check.
TEST(SqliteFirstImport, AnIndexOfManySegmentsAnswersAsOneBuiltFromTheRows) {
  TempDir dir;
  for (int i = 0; i < 3000; ++i) {
    std::string text = "Log " + std::to_string(i) + ": the teak deck";
    if (i % 9 == 0) text += " and the varnish by the caf\xE9";
    for (int k = 0; k < 300; ++k) text += " w" + std::to_string(i * 300 + k);
    dir.write("L" + std::to_string(i) + ".MSG", mailWith("Log " + std::to_string(i % 17), text + ".\r\n"));
  }
  const std::string fresh = dir.file("fresh.db");
  auto r = runFileclerk({"*.MSG", "--sqlite=" + fresh}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // The fixture is what it is meant to be: an index of several segments
  // (those of one part of the index, or one of each of several parts).
  EXPECT_GT(std::stoi(query(fresh, "SELECT count(DISTINCT segid) FROM messages_fts_idx")), 1);
  const std::string rebuilt = dir.file("rebuilt.db");
  ASSERT_EQ(shell(fresh, "VACUUM INTO " + test::shellQuoted(rebuilt)), "");
  ASSERT_EQ(shell(rebuilt, "INSERT INTO messages_fts(messages_fts) VALUES ('rebuild')"), "");
  const char* const searches[] = {
      "teak", "\"teak deck\"", "NEAR(varnish cafe, 3)", "w4499*", "w12345", "w1* NOT varnish",
      "subject:\"log 3\" AND caf\u00E9",
  };
  for (const char* search : searches) {
    const std::string sql = std::string("SELECT count(*), group_concat(rowid, ',') FROM (SELECT rowid "
                                        "FROM messages_fts WHERE messages_fts MATCH '") +
                            search + "' ORDER BY rank, rowid)";
    EXPECT_EQ(query(fresh, sql), query(rebuilt, sql)) << search;
  }
  EXPECT_EQ(query(fresh, "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'w4499*'"),
            "3");  // w4499, w44990 .. w44999 and w449900 .. w449999
  for (const std::string& db : {fresh, rebuilt})
    EXPECT_EQ(shell(db, "INSERT INTO messages_fts(messages_fts, rank) VALUES ('integrity-check', 1)"), "")
        << db;
}

// The schema version in the database's header (bytes 60 to 63), read while
// the program that writes it holds its lock.
std::int64_t headerVersion(const std::string& path) {
  unsigned char header[64] = {};
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  const ssize_t got = ::pread(fd, header, sizeof header, 0);
  ::close(fd);
  if (got != static_cast<ssize_t>(sizeof header)) return -1;
  return (std::int64_t{header[60]} << 24) | (header[61] << 16) | (header[62] << 8) | header[63];
}

// A first import killed in its middle leaves a database that says so in its
// schema version, which the next run removes and makes anew, saying so.
TEST(SqliteFirstImport, AKilledFirstImportIsMadeAnew) {
  TempDir dir;
  writeMails(dir, 3000);
  const std::string db = dir.file("a.db");
  const std::string pattern = dir.path() + "/*.MSG";
  const std::string option = "--sqlite=" + db;
  std::vector<char*> argv = {const_cast<char*>(FILECLERK_BINARY), const_cast<char*>(pattern.c_str()),
                             const_cast<char*>(option.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, FILECLERK_BINARY, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Killed as soon as its first rows are committed.
  bool killed = false;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (headerVersion(db) == kUnfinishedVersion) {
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    if (::waitpid(pid, &status, WNOHANG) == pid) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (killed) ::waitpid(pid, &status, 0);
  ASSERT_TRUE(killed) << "the import ended before it could be killed";
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(headerVersion(db), kUnfinishedVersion);

  auto again = runFileclerk({"*.MSG", "--sqlite=" + db}, dir.path());
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "Database " + db +
                           ": its first import stopped before its end; it is made anew.\n"
                           "3000 files and 3000 messages written to the database.\n");
  EXPECT_EQ(shell(db, "INSERT INTO messages_fts(messages_fts, rank) VALUES ('integrity-check', 1); "
                      "PRAGMA user_version; SELECT count(*) FROM messages; "
                      "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'teak'"),
            std::to_string(kSchemaVersion) + "\n3000\n3000\n");
  // A re-run finds every file stored.
  auto third = runFileclerk({"*.MSG", "--sqlite=" + db}, dir.path());
  EXPECT_EQ(third.err, "0 files and 0 messages written to the database.\n"
                       "3000 unchanged files left as stored (--refresh stores them again).\n");
}

// A run that replaces most of the stored messages builds the index once at
// its end; stopped before it, it leaves a database whose next run builds it.
TEST(SqliteReplacingMost, TheIndexIsBuiltOnceAndAfterAStopByTheNextRun) {
  TempDir dir;
  writeMails(dir, 60);
  const std::string db = dir.file("a.db");
  ASSERT_EQ(runFileclerk({"*.MSG", "--sqlite=" + db}, dir.path()).status, 0);
  // Two thirds of the files change their texts: "teak" becomes "oak" there.
  for (int i = 0; i < 40; ++i)
    dir.write("M" + std::to_string(i) + ".MSG",
              mailWith("Changed " + std::to_string(i), "Message " + std::to_string(i) +
                                                           ": the oak deck, caf\xE9 au lait.\r\n"));
  auto r = runFileclerk({"*.MSG", "--sqlite=" + db, "--refresh"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "40 files and 40 messages written to the database.\n"
                   "20 unchanged files left as stored (the same bytes as stored).\n");
  const std::string check =
      "INSERT INTO messages_fts(messages_fts, rank) VALUES ('integrity-check', 1); "
      "PRAGMA user_version; "
      "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'; "
      "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'teak'; "
      "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH '\"oak deck\"'; "
      "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'cafe';";
  const std::string whole = std::to_string(kSchemaVersion) + "\n2\n20\n40\n" +
                            std::to_string(40 + 7 + 4 - 2) + "\n";  // the changed, and 40..59 by 3 and 5
  EXPECT_EQ(shell(db, check), whole);
  // The triggers work again: a message deleted by hand leaves the index.
  EXPECT_EQ(shell(db, "DELETE FROM messages WHERE subject = 'Changed 0'; " + check),
            std::to_string(kSchemaVersion) + "\n2\n20\n39\n" + std::to_string(40 + 7 + 4 - 2 - 1) + "\n");

  // What such a run leaves when it stops before its end: whole rows, no
  // triggers, an empty index, and the schema version that says so.
  EXPECT_EQ(shell(db, "DROP TRIGGER messages_fts_delete; DROP TRIGGER messages_fts_update; "
                      "INSERT INTO messages_fts(messages_fts) VALUES ('delete-all'); "
                      "PRAGMA user_version = " + std::to_string(kReindexVersion) + ";"),
            "");
  // The next run builds the index before anything else, and then replaces
  // the rows of a file through the index's triggers, on the same connection.
  dir.write("M50.MSG", mailWith("Pine 50", "Message 50: the pine deck.\r\n"));
  auto next = runFileclerk({"*.MSG", "--sqlite=" + db}, dir.path());
  EXPECT_EQ(next.status, 0);
  EXPECT_EQ(next.err, "Database " + db + ": a run that replaced most of its messages stopped "
                      "before its end; its search index is built again.\n"
                      "1 file and 1 message written to the database.\n"
                      "59 unchanged files left as stored (--refresh stores them again).\n");
  // M50 held "teak" and "caf\xE9" (50 is a multiple of 5) and holds "pine".
  EXPECT_EQ(shell(db, check + " SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'pine';"),
            std::to_string(kSchemaVersion) + "\n2\n19\n39\n" +
                std::to_string(40 + 7 + 4 - 2 - 1 - 1) + "\n1\n");
}

}  // namespace
}  // namespace fileclerk
