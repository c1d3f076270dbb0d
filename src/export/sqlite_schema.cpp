// The SQL of each schema version, and the steps from one to the next.
#include "export/sqlite_schema.h"

#include <array>

namespace fileclerk {

namespace {

// The schema is built by steps, each bringing a database of the version
// before it to its own version; a new database takes every step, an older
// one those it lacks. A change of the schema is a new step at the end.
struct SchemaStep {
  int version;
  const char* sql;
  const char* more = nullptr;  // run after sql
};

constexpr const char* kVersion1 = R"sql(
CREATE TABLE IF NOT EXISTS files(
  id INTEGER PRIMARY KEY,
  path TEXT NOT NULL UNIQUE,
  kind TEXT NOT NULL,
  size INTEGER NOT NULL,
  modified TEXT,
  status INTEGER NOT NULL,
  status_text TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS messages(
  id INTEGER PRIMARY KEY,
  file_id INTEGER NOT NULL REFERENCES files(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  forum TEXT,
  section TEXT,
  message_id INTEGER,
  parent_id INTEGER,
  subject TEXT,
  from_name TEXT,
  from_id TEXT,
  created TEXT,
  received TEXT,
  reply_count INTEGER,
  body TEXT);
CREATE INDEX IF NOT EXISTS messages_file ON messages(file_id);
CREATE TABLE IF NOT EXISTS recipients(
  message INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('to','cc','bcc')),
  name TEXT,
  address TEXT);
CREATE INDEX IF NOT EXISTS recipients_message ON recipients(message);
CREATE TABLE IF NOT EXISTS items(
  message INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  item_type INTEGER NOT NULL,
  type_name TEXT NOT NULL,
  subject TEXT,
  file_name TEXT,
  path_name TEXT,
  size INTEGER);
CREATE INDEX IF NOT EXISTS items_message ON items(message);
CREATE VIRTUAL TABLE IF NOT EXISTS messages_fts USING fts5(
  subject, from_name, body, content='messages', content_rowid='id');
-- New messages enter the search index in bulk before each commit (see
-- indexPending); deleted and changed ones leave it through these triggers.
CREATE TRIGGER IF NOT EXISTS messages_fts_delete AFTER DELETE ON messages BEGIN
  INSERT INTO messages_fts(messages_fts, rowid, subject, from_name, body)
  VALUES ('delete', old.id, old.subject, old.from_name, old.body);
END;
CREATE TRIGGER IF NOT EXISTS messages_fts_update AFTER UPDATE ON messages BEGIN
  INSERT INTO messages_fts(messages_fts, rowid, subject, from_name, body)
  VALUES ('delete', old.id, old.subject, old.from_name, old.body);
  INSERT INTO messages_fts(rowid, subject, from_name, body)
  VALUES (new.id, new.subject, new.from_name, new.body);
END;
)sql";

// Version 2: a file is known by its resolved path (the path as given need no
// longer be unique), keeps its digest, exact time and the program that wrote
// it, and may have no kind; messages keep their thread; indexes for the
// queries by date and by forum. The files table is made anew, since SQLite
// cannot drop a constraint; the upgrade runs with the foreign keys off, so
// that dropping the old table takes no messages with it.
constexpr const char* kVersion2 = R"sql(
CREATE TABLE files_v2(
  id INTEGER PRIMARY KEY,
  path TEXT NOT NULL,
  canonical_path TEXT UNIQUE,
  kind TEXT,
  size INTEGER,
  modified TEXT,
  modified_ns INTEGER,
  sha256 TEXT,
  written_by TEXT,
  status INTEGER NOT NULL,
  status_text TEXT NOT NULL);
INSERT INTO files_v2(id, path, kind, size, modified, status, status_text)
  SELECT id, path, kind, size, modified, status, status_text FROM files;
DROP TABLE files;
ALTER TABLE files_v2 RENAME TO files;
CREATE INDEX files_path ON files(path);
ALTER TABLE messages ADD COLUMN thread_id INTEGER;
CREATE INDEX messages_created ON messages(created);
CREATE INDEX messages_forum ON messages(forum, created);
)sql";

// Version 3: what the reading of each file noticed: its damage as text (NULL
// for a file in which none was seen, and for the rows written before this
// version until their files are read again) and every finding as a row.
constexpr const char* kVersion3 = R"sql(
ALTER TABLE files ADD COLUMN damage TEXT;
CREATE TABLE findings(
  file_id INTEGER NOT NULL REFERENCES files(id) ON DELETE CASCADE,
  message INTEGER,
  item INTEGER,
  offset INTEGER NOT NULL,
  kind TEXT NOT NULL,
  severity TEXT NOT NULL CHECK (severity IN ('damage','unusual')),
  text TEXT NOT NULL);
CREATE INDEX findings_file ON findings(file_id);
)sql";

// Version 4: what the tools that read SQLite databases need to find their
// way. The stamps are declared as timestamps, which SQLite cannot change in
// place: the messages table is made anew with the same ids. The search index
// names its content table in double quotes, as the tools look for it, and
// is built again; moving a message to another file leaves it be. A file with
// the bytes of a stored one is kept as its copy (copy_of), without messages
// of its own. Views give the joins that most questions need.
constexpr const char* kVersion4 = R"sql(
DROP TRIGGER IF EXISTS messages_fts_delete;
DROP TRIGGER IF EXISTS messages_fts_update;
DROP TABLE IF EXISTS messages_fts;
CREATE TABLE messages_v4(
  id INTEGER PRIMARY KEY,
  file_id INTEGER NOT NULL REFERENCES files(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  forum TEXT,
  section TEXT,
  message_id INTEGER,
  parent_id INTEGER,
  subject TEXT,
  from_name TEXT,
  from_id TEXT,
  created TIMESTAMP,
  received TIMESTAMP,
  reply_count INTEGER,
  body TEXT,
  thread_id INTEGER);
INSERT INTO messages_v4(id, file_id, position, forum, section, message_id, parent_id, subject,
    from_name, from_id, created, received, reply_count, body, thread_id)
  SELECT id, file_id, position, forum, section, message_id, parent_id, subject, from_name,
    from_id, created, received, reply_count, body, thread_id FROM messages;
DROP TABLE messages;
ALTER TABLE messages_v4 RENAME TO messages;
CREATE INDEX messages_file ON messages(file_id);
CREATE INDEX messages_created ON messages(created);
CREATE INDEX messages_forum ON messages(forum, created);
ALTER TABLE files ADD COLUMN copy_of INTEGER REFERENCES files(id);
CREATE INDEX files_sha256 ON files(sha256);
CREATE INDEX files_copy_of ON files(copy_of);
CREATE VIRTUAL TABLE messages_fts USING fts5(
  subject, from_name, body, content="messages", content_rowid="id");
INSERT INTO messages_fts(messages_fts) VALUES ('rebuild');
CREATE VIEW message_files AS
  SELECT m.id AS message, f.path AS file, f.kind AS file_kind, m.position, m.forum,
    m.section, m.thread_id, m.message_id, m.parent_id, m.subject, m.from_name, m.from_id,
    m.created, m.received, m.reply_count, m.body
  FROM messages m JOIN files f ON f.id = m.file_id;
CREATE VIEW message_recipients AS
  SELECT r.message, m.subject, m.from_name, m.created, r.position, r.kind, r.name, r.address
  FROM recipients r JOIN messages m ON m.id = r.message;
CREATE VIEW thread_messages AS
  SELECT f.path AS file, m.forum, m.section, m.thread_id, m.position, m.message_id,
    m.parent_id, m.subject, m.from_name, m.from_id, m.created, m.body, m.id AS message
  FROM messages m JOIN files f ON f.id = m.file_id
  WHERE f.kind = 'Forum thread'
  ORDER BY m.file_id, m.position;
)sql";

// The triggers of the search index since version 4: new messages enter it
// in bulk before each commit (see indexPending); deleted and changed ones
// leave it through these triggers.
constexpr const char* kIndexTriggers = R"sql(
CREATE TRIGGER IF NOT EXISTS messages_fts_delete AFTER DELETE ON messages BEGIN
  INSERT INTO messages_fts(messages_fts, rowid, subject, from_name, body)
  VALUES ('delete', old.id, old.subject, old.from_name, old.body);
END;
CREATE TRIGGER IF NOT EXISTS messages_fts_update AFTER UPDATE OF subject, from_name, body ON messages BEGIN
  INSERT INTO messages_fts(messages_fts, rowid, subject, from_name, body)
  VALUES ('delete', old.id, old.subject, old.from_name, old.body);
  INSERT INTO messages_fts(rowid, subject, from_name, body)
  VALUES (new.id, new.subject, new.from_name, new.body);
END;
)sql";

constexpr std::array<SchemaStep, 4> kSchemaSteps = {
    {{1, kVersion1}, {2, kVersion2}, {3, kVersion3}, {4, kVersion4, kIndexTriggers}}};
static_assert(kSchemaSteps.back().version == kSchemaVersion,
              "the last schema step makes the version that the program writes");

// The database's schema version, or -1 with the reason in error.
int readVersion(Connection& db, std::string& error) {
  Statement st = db.prepare("PRAGMA user_version");
  if (!st || st.step() != SQLITE_ROW) {
    error = db.errorMessage();
    return -1;
  }
  return st.columnInt(0);
}

bool isKnown(int version, std::string& error) {
  if (version <= kSchemaVersion) return true;
  error = "its schema version " + std::to_string(version) + " is newer than this program's (" +
          std::to_string(kSchemaVersion) + ")";
  return false;
}

}  // namespace

bool dropIndexTriggers(Connection& db, std::string& error) {
  return db.exec("DROP TRIGGER IF EXISTS messages_fts_delete; "
                 "DROP TRIGGER IF EXISTS messages_fts_update;",
                 error);
}

bool createIndexTriggers(Connection& db, std::string& error) {
  return db.exec(kIndexTriggers, error);
}

// The indexes whose entries go to places all over them (by date, by forum):
// a first import writes its rows without them and sorts them in at its end,
// rather than touching pages all over them for every message.
bool dropLateIndexes(Connection& db, std::string& error) {
  return db.exec("DROP INDEX IF EXISTS messages_created; DROP INDEX IF EXISTS messages_forum;",
                 error);
}

bool createLateIndexes(Connection& db, std::string& error) {
  return db.exec("CREATE INDEX IF NOT EXISTS messages_created ON messages(created); "
                 "CREATE INDEX IF NOT EXISTS messages_forum ON messages(forum, created);",
                 error);
}

bool checkSchemaVersion(Connection& db, std::string& error) {
  const int version = readVersion(db, error);
  return version >= 0 && isKnown(version, error);
}

bool upgradeSchema(Connection& db, std::string& error, int* startedFrom) {
  int current = readVersion(db, error);
  if (startedFrom != nullptr) *startedFrom = current;
  if (current < 0 || !isKnown(current, error)) return false;
  if (current == kSchemaVersion) return true;
  // Another program may have brought the schema up to date meanwhile: the
  // version is read again under the write lock.
  if (!db.exec("PRAGMA foreign_keys = OFF", error) || !db.exec("BEGIN IMMEDIATE", error))
    return false;
  current = readVersion(db, error);
  if (startedFrom != nullptr) *startedFrom = current;
  bool good = current >= 0 && isKnown(current, error);
  for (const SchemaStep& step : kSchemaSteps) {
    if (!good || step.version <= current) continue;
    const std::string setVersion = "PRAGMA user_version = " + std::to_string(step.version);
    good = db.exec(step.sql, error) && (step.more == nullptr || db.exec(step.more, error)) &&
           db.exec(setVersion.c_str(), error);
  }
  if (good && db.exec("COMMIT", error)) return true;
  if (db.inTransaction()) db.execQuietly("ROLLBACK");
  return false;
}

}  // namespace fileclerk
