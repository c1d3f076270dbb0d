// Writing messages, recipients and items into the SQLite database.
#include "export/sqlite_sink.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <array>
#include <ctime>

#include "report/charset.h"
#include "report/date_format.h"

namespace fileclerk {

namespace {

constexpr int kSchemaVersion = 1;
constexpr const char* kSetSchemaVersion = "PRAGMA user_version = 1";

// The text gathered before the files written so far are committed.
constexpr std::uint64_t kCommitBytes = 8u << 20;

constexpr const char* kSchema = R"sql(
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

void bindPlatform(sqlite3_stmt* st, int index, std::string_view bytes) {
  sqlite3_bind_text(st, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

bool isAscii(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::optional<std::string> modifiedTime(const struct stat& st) {
  struct tm parts {};
  if (::gmtime_r(&st.st_mtime, &parts) == nullptr) return std::nullopt;
  std::array<char, 32> buf{};
  if (std::strftime(buf.data(), buf.size(), "%Y-%m-%d %H:%M:%S", &parts) == 0) return std::nullopt;
  return std::string(buf.data());
}

void bindOptionalStamp(sqlite3_stmt* st, int index, const std::optional<DateStamp>& stamp) {
  std::optional<std::string> iso = stamp ? isoDateTime(*stamp) : std::nullopt;
  if (iso) {
    bindPlatform(st, index, *iso);
  } else {
    sqlite3_bind_null(st, index);
  }
}

bool step(sqlite3_stmt* st) {
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return rc == SQLITE_DONE;
}

}  // namespace

SqliteSink::~SqliteSink() { close(); }

void SqliteSink::bindText(sqlite3_stmt* st, int index, std::string_view bytes) {
  // The bound bytes must stay put until the statement has run: ASCII text is
  // bound where it lies, other text through a conversion buffer of its own
  // for each parameter, reused from row to row.
  if (isAscii(bytes)) {
    sqlite3_bind_text(st, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
    return;
  }
  std::string& utf8 = scratch_.at(static_cast<std::size_t>(index));
  utf8 = cp1252ToUtf8(bytes);
  sqlite3_bind_text(st, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_STATIC);
}

bool SqliteSink::exec(const char* sql) {
  if (db_ == nullptr) return false;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    ok_ = false;
    return false;
  }
  return true;
}

sqlite3_stmt* SqliteSink::prepare(const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
    ok_ = false;
    return nullptr;
  }
  return st;
}

bool SqliteSink::open(const std::string& path) {
  close();
  ok_ = true;
  if (path.empty()) return false;
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    close();
    return false;
  }
  sqlite3_extended_result_codes(db_, 1);
  scratch_.assign(16, std::string());
  // Reading the schema version is the first access: a file that is no
  // database fails here.
  sqlite3_stmt* version = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &version, nullptr) != SQLITE_OK) {
    close();
    return false;
  }
  int current = -1;
  if (sqlite3_step(version) == SQLITE_ROW) current = sqlite3_column_int(version, 0);
  sqlite3_finalize(version);
  if (current < 0 || current > kSchemaVersion) {
    close();
    return false;
  }
  // A write-ahead log with normal syncing: a commit does not wait for the
  // disk, and the database stays whole whatever happens; a crash of the
  // machine can only lose the last files written, which a re-run writes again.
  // Large pages suit the long message texts: far fewer overflow pages, and
  // the import runs about a third faster. It only applies to a new database.
  exec("PRAGMA page_size = 65536");
  exec("PRAGMA journal_mode = WAL");
  exec("PRAGMA synchronous = NORMAL");
  ok_ = true;
  if (!exec("PRAGMA foreign_keys = ON") || !exec("BEGIN") || !exec(kSchema) ||
      !exec(kSetSchemaVersion) || !exec("COMMIT")) {
    close();
    return false;
  }
  deleteFile_ = prepare("DELETE FROM files WHERE path = ?1");
  insertFile_ = prepare(
      "INSERT INTO files(path, kind, size, modified, status, status_text) "
      "VALUES (?1, ?2, ?3, ?4, 0, '')");
  updateFile_ = prepare("UPDATE files SET status = ?1, status_text = ?2 WHERE id = ?3");
  insertMessage_ = prepare(
      "INSERT INTO messages(file_id, position, forum, section, message_id, parent_id, subject, "
      "from_name, from_id, created, received, reply_count, body) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
  findFile_ = prepare("SELECT 1 FROM files WHERE path = ?1");
  indexMessages_ = prepare(
      "INSERT INTO messages_fts(rowid, subject, from_name, body) "
      "SELECT id, subject, from_name, body FROM messages WHERE id >= ?1");
  insertRecipient_ = prepare(
      "INSERT INTO recipients(message, position, kind, name, address) VALUES (?1, ?2, ?3, ?4, ?5)");
  insertItem_ = prepare(
      "INSERT INTO items(message, position, item_type, type_name, subject, file_name, path_name, "
      "size) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  if (!ok_) {
    close();
    return false;
  }
  return true;
}

void SqliteSink::close() {
  if (db_ == nullptr) return;
  finish();
  for (sqlite3_stmt* st :
       {deleteFile_, insertFile_, updateFile_, insertMessage_, insertRecipient_, insertItem_,
        findFile_, indexMessages_})
    sqlite3_finalize(st);
  deleteFile_ = insertFile_ = updateFile_ = insertMessage_ = insertRecipient_ = insertItem_ =
      findFile_ = indexMessages_ = nullptr;
  sqlite3_close(db_);
  db_ = nullptr;
}

void SqliteSink::beginFile(const FileRecord& file) {
  const std::string_view kind = kindName(file.kind);
  if (kind.empty()) return;
  const std::string path(file.path);
  struct stat st {};
  std::uint64_t size = 0;
  std::optional<std::string> modified;
  if (::stat(path.c_str(), &st) == 0) {
    size = static_cast<std::uint64_t>(st.st_size);
    modified = modifiedTime(st);
  }
  beginRows(path, kind, size, modified);
}

bool SqliteSink::beginRows(std::string_view path, std::string_view kind, std::uint64_t size,
                           const std::optional<std::string>& modified) {
  if (db_ == nullptr || inFile_ || !ok_) return false;
  if (!inTransaction_) {
    if (!exec("BEGIN")) return false;
    inTransaction_ = true;
  }
  if (!exec("SAVEPOINT file")) return false;
  inFile_ = true;
  position_ = 0;
  // The rows of an earlier run of the same file leave the search index
  // through the delete trigger, which needs them indexed.
  bindPlatform(findFile_, 1, path);
  const bool known = sqlite3_step(findFile_) == SQLITE_ROW;
  sqlite3_reset(findFile_);
  sqlite3_clear_bindings(findFile_);
  if (known && !indexPending()) {
    failFile();
    return false;
  }
  bindPlatform(deleteFile_, 1, path);
  bool okDelete = step(deleteFile_);
  bindPlatform(insertFile_, 1, path);
  bindPlatform(insertFile_, 2, kind);
  sqlite3_bind_int64(insertFile_, 3, static_cast<sqlite3_int64>(size));
  if (modified) {
    bindPlatform(insertFile_, 4, *modified);
  } else {
    sqlite3_bind_null(insertFile_, 4);
  }
  if (!okDelete || !step(insertFile_)) {
    failFile();
    return false;
  }
  fileId_ = sqlite3_last_insert_rowid(db_);
  return true;
}

bool SqliteSink::addMessage(const MessageRecord& m) {
  if (!inFile_) return false;
  body_.clear();
  if (storesTexts_ && m.textsRead) joinTexts(m, body_);
  ++position_;
  sqlite3_stmt* st = insertMessage_;
  sqlite3_bind_int64(st, 1, fileId_);
  sqlite3_bind_int64(st, 2, position_);
  bindText(st, 3, m.forum);
  bindText(st, 4, m.section);
  // Only a thread's messages fill the two id columns.
  if (m.kind == FILE_FORUM_THREAD) {
    if (m.messageId) sqlite3_bind_int64(st, 5, *m.messageId);
    if (m.parentId) sqlite3_bind_int64(st, 6, *m.parentId);
  }
  bindText(st, 7, m.subject);
  bindText(st, 8, m.fromName);
  bindText(st, 9, m.fromAddress);
  bindOptionalStamp(st, 10, m.created);
  bindOptionalStamp(st, 11, m.received);
  if (m.replyCount) sqlite3_bind_int(st, 12, *m.replyCount);
  if (storesTexts_ && m.textsRead) bindText(st, 13, body_);
  bool good = step(st);
  std::int64_t messageRow = sqlite3_last_insert_rowid(db_);
  if (good && firstUnindexed_ == 0) firstUnindexed_ = messageRow;
  int pos = 0;
  for (const RecipientRecord& r : m.recipients) {
    if (!good) break;
    sqlite3_bind_int64(insertRecipient_, 1, messageRow);
    sqlite3_bind_int(insertRecipient_, 2, ++pos);
    bindPlatform(insertRecipient_, 3, recipientKindName(r.kind));
    bindText(insertRecipient_, 4, r.name);
    bindText(insertRecipient_, 5, r.address);
    good = step(insertRecipient_);
  }
  pos = 0;
  for (const ItemRecord& item : m.items) {
    if (!good) break;
    sqlite3_bind_int64(insertItem_, 1, messageRow);
    sqlite3_bind_int(insertItem_, 2, ++pos);
    sqlite3_bind_int(insertItem_, 3, item.itemType);
    bindPlatform(insertItem_, 4, item.typeName);
    bindText(insertItem_, 5, item.subject);
    bindText(insertItem_, 6, item.fileName);
    bindText(insertItem_, 7, item.pathName);
    sqlite3_bind_int64(insertItem_, 8, item.size);
    good = step(insertItem_);
  }
  if (!good) {
    // The database could not take a row (a full disk, say). A message goes in
    // whole or not at all, so the file's rows go again, and nothing more is
    // written; the run ends with the output error.
    failFile();
    return false;
  }
  ++messages_;
  pendingBytes_ += body_.size();
  return true;
}

void SqliteSink::endFile(const FileRecord&, FileStatus status) {
  if (!inFile_) return;
  sqlite3_bind_int(updateFile_, 1, status);
  bindPlatform(updateFile_, 2, fileStatusMessage(status));
  sqlite3_bind_int64(updateFile_, 3, fileId_);
  if (!step(updateFile_)) {
    failFile();
    return;
  }
  inFile_ = false;
  exec("RELEASE file");
  ++files_;
  // A file's rows always commit together; files are grouped into one commit
  // until some megabytes of text have come together, because every commit
  // makes the full-text index write and merge a segment of its own.
  if (pendingBytes_ >= kCommitBytes) commit();
}

void SqliteSink::failFile() {
  ok_ = false;
  exec("ROLLBACK TO file");
  exec("RELEASE file");
  inFile_ = false;
}

// Tokenizing the messages of many files in one statement is several times
// faster than entering them one by one, so the index is brought up to date
// once before each commit, in the same transaction.
bool SqliteSink::indexPending() {
  if (firstUnindexed_ == 0) return true;
  sqlite3_bind_int64(indexMessages_, 1, firstUnindexed_);
  firstUnindexed_ = 0;
  return step(indexMessages_);
}

bool SqliteSink::commit() {
  if (!inTransaction_) return ok_;
  inTransaction_ = false;
  pendingBytes_ = 0;
  if (!indexPending() || !exec("COMMIT")) {
    ok_ = false;
    exec("ROLLBACK");
    return false;
  }
  return ok_;
}

bool SqliteSink::finish() {
  if (db_ == nullptr) return false;
  if (inFile_) failFile();
  return commit();
}

}  // namespace fileclerk
