// Writing files, messages, recipients and items into the SQLite database.
#include "export/sqlite_sink.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <thread>

#include "report/charset.h"
#include "report/date_format.h"
#include "report/output.h"

namespace fileclerk {

namespace {

// The text gathered before the files written so far are committed.
constexpr std::uint64_t kCommitBytes = 8u << 20;

// The schema is built by steps, each bringing a database of the version
// before it to its own version; a new database takes every step, an older
// one those it lacks. A change of the schema is a new step at the end.
struct SchemaStep {
  int version;
  const char* sql;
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

constexpr std::array<SchemaStep, 3> kSchemaSteps = {
    {{1, kVersion1}, {2, kVersion2}, {3, kVersion3}}};
constexpr int kSchemaVersion = kSchemaSteps.back().version;

void bindPlatform(sqlite3_stmt* st, int index, std::string_view bytes) {
  sqlite3_bind_text(st, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

void bindOptionalText(sqlite3_stmt* st, int index, const std::optional<std::string>& text) {
  if (text) {
    bindPlatform(st, index, *text);
  } else {
    sqlite3_bind_null(st, index);
  }
}

bool isAscii(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

void bindOptionalStamp(sqlite3_stmt* st, int index, const std::optional<DateStamp>& stamp) {
  bindOptionalText(st, index, stamp ? isoDateTime(*stamp) : std::nullopt);
}

std::int64_t monotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The paths that a failed open leaves behind.
void removeDatabaseFiles(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((path + suffix).c_str());
}

}  // namespace

std::string SqliteSink::writerStamp(bool storesTexts) {
  return "fileclerk " FILECLERK_VERSION ", schema " + std::to_string(kSchemaVersion) +
         (storesTexts ? "" : " /NOM");
}

SqliteSink::SqliteSink(DatabaseOptions options, OutputSink& out, OutputSink& err)
    : options_(options), out_(out), err_(err), writtenBy_(writerStamp(options.storesTexts)) {}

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
  cp1252ToUtf8(bytes, utf8);
  sqlite3_bind_text(st, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_STATIC);
}

void SqliteSink::bindPath(sqlite3_stmt* st, int index, std::string_view path) {
  // A path is a string of bytes: stored as text only when a UTF-8 client can
  // read it as such.
  if (isValidUtf8(path)) {
    bindPlatform(st, index, path);
  } else {
    sqlite3_bind_blob(st, index, path.data(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
  }
}

void SqliteSink::noteError(const char* message) {
  ok_ = false;
  if (error_.empty()) error_ = message != nullptr ? message : "unknown error";
}

bool SqliteSink::exec(const char* sql) {
  if (db_ == nullptr) return false;
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    noteError(message != nullptr ? message : sqlite3_errmsg(db_));
    sqlite3_free(message);
    return false;
  }
  return true;
}

bool SqliteSink::step(sqlite3_stmt* st) {
  const int rc = sqlite3_step(st);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) noteError(sqlite3_errmsg(db_));
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return rc == SQLITE_DONE;
}

sqlite3_stmt* SqliteSink::prepare(const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
    noteError(sqlite3_errmsg(db_));
    return nullptr;
  }
  statements_.push_back(st);
  return st;
}

void SqliteSink::tellWaiting() {
  if (toldWaiting_) return;
  toldWaiting_ = true;
  out_.flush();
  err_.format("Waiting for another program that writes the database (at most %d seconds)...\n",
              (options_.busyTimeoutMs + 999) / 1000);
  err_.flush();
}

int SqliteSink::onBusy(void* self, int count) {
  auto* sink = static_cast<SqliteSink*>(self);
  const std::int64_t now = monotonicMs();
  if (count == 0) {
    sink->waitStartMs_ = now;
    sink->tellWaiting();
  }
  if (now - sink->waitStartMs_ >= sink->options_.busyTimeoutMs) return 0;
  // Short naps: the other writer may only let go of the lock for a moment
  // between two of its commits.
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 1;
}

int SqliteSink::readVersion() {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &st, nullptr) != SQLITE_OK) {
    noteError(sqlite3_errmsg(db_));
    return -1;
  }
  int version = -1;
  if (sqlite3_step(st) == SQLITE_ROW) {
    version = sqlite3_column_int(st, 0);
  } else {
    noteError(sqlite3_errmsg(db_));
  }
  sqlite3_finalize(st);
  return version;
}

bool SqliteSink::schemaIsKnown(int version) {
  if (version <= kSchemaVersion) return true;
  const std::string message = "its schema version " + std::to_string(version) +
                              " is newer than this program's (" + std::to_string(kSchemaVersion) +
                              ")";
  noteError(message.c_str());
  return false;
}

bool SqliteSink::upgradeSchema() {
  // Reading the schema version is the first access: a file that is no
  // database fails here.
  int current = readVersion();
  if (current < 0 || !schemaIsKnown(current)) return false;
  if (current == kSchemaVersion) return true;
  // Another program may have brought the schema up to date meanwhile: the
  // version is read again under the write lock.
  if (!exec("PRAGMA foreign_keys = OFF") || !exec("BEGIN IMMEDIATE")) return false;
  current = readVersion();
  bool good = current >= 0 && schemaIsKnown(current);
  for (const SchemaStep& step : kSchemaSteps) {
    if (!good || step.version <= current) continue;
    const std::string setVersion = "PRAGMA user_version = " + std::to_string(step.version);
    good = exec(step.sql) && exec(setVersion.c_str());
  }
  if (good && exec("COMMIT")) return true;
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

bool SqliteSink::openDatabase(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    noteError(db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory");
    return false;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_handler(db_, &SqliteSink::onBusy, this);
  scratch_.assign(16, std::string());
  // A write-ahead log with normal syncing: a commit does not wait for the
  // disk, and the database stays whole whatever happens; a crash of the
  // machine can only lose the last files written, which a re-run writes again.
  // Large pages suit the long message texts: far fewer overflow pages, and
  // the import runs about a third faster. It only applies to a new database.
  const int version = readVersion();
  if (version < 0 || !schemaIsKnown(version)) return false;
  if (!exec("PRAGMA page_size = 65536") || !exec("PRAGMA journal_mode = WAL") ||
      !exec("PRAGMA synchronous = NORMAL") || !exec("PRAGMA cache_size = -32768") ||
      !upgradeSchema())
    return false;
  // Foreign keys, and with them the cascades, are a setting of each
  // connection in SQLite.
  if (!exec("PRAGMA foreign_keys = ON")) return false;
  findFile_ = prepare("SELECT id FROM files WHERE canonical_path = ?1");
  // A row of version 1 knows only the path as given.
  findLegacyFile_ = prepare("SELECT id FROM files WHERE canonical_path IS NULL AND path = ?1 LIMIT 1");
  findUnchanged_ = prepare(
      "SELECT status, size, modified_ns, written_by, kind IS NOT NULL FROM files "
      "WHERE canonical_path = ?1");
  deleteMessages_ = prepare("DELETE FROM messages WHERE file_id = ?1");
  deleteFindings_ = prepare("DELETE FROM findings WHERE file_id = ?1");
  insertFile_ = prepare(
      "INSERT INTO files(path, canonical_path, kind, size, modified, modified_ns, sha256, status, "
      "status_text) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, '')");
  updateFile_ = prepare(
      "UPDATE files SET path = ?1, canonical_path = ?2, kind = ?3, size = ?4, modified = ?5, "
      "modified_ns = ?6, sha256 = ?7, written_by = NULL, status = 0, status_text = '', "
      "damage = NULL WHERE id = ?8");
  endFile_ = prepare(
      "UPDATE files SET status = ?1, status_text = ?2, written_by = ?3, damage = ?4 WHERE id = ?5");
  insertFinding_ = prepare(
      "INSERT INTO findings(file_id, message, item, offset, kind, severity, text) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  insertMessage_ = prepare(
      "INSERT INTO messages(file_id, position, forum, section, message_id, parent_id, subject, "
      "from_name, from_id, created, received, reply_count, body, thread_id) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
  indexMessages_ = prepare(
      "INSERT INTO messages_fts(rowid, subject, from_name, body) "
      "SELECT id, subject, from_name, body FROM messages WHERE id >= ?1");
  insertRecipient_ = prepare(
      "INSERT INTO recipients(message, position, kind, name, address) VALUES (?1, ?2, ?3, ?4, ?5)");
  insertItem_ = prepare(
      "INSERT INTO items(message, position, item_type, type_name, subject, file_name, path_name, "
      "size) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  filesInFolder_ = prepare(
      "SELECT canonical_path FROM files "
      "WHERE canonical_path >= ?1 AND canonical_path < ?2");
  return ok_;
}

bool SqliteSink::open(const std::string& path) {
  close();
  ok_ = true;
  error_.clear();
  reported_ = false;
  path_ = path;
  if (path.empty()) return false;
  struct stat st {};
  const bool existed = ::lstat(path.c_str(), &st) == 0;
  // While another program sets up or changes the database, SQLite may say
  // it is busy without waiting (where waiting could deadlock): then the
  // whole opening is tried again, with no lock held, until the time is up.
  const std::int64_t start = monotonicMs();
  while (!openDatabase(path) && lockedOut()) {
    if (monotonicMs() - start >= options_.busyTimeoutMs) break;
    releaseHandle();
    tellWaiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ok_ = true;
    error_.clear();
  }
  if (ok_ && db_ != nullptr) return true;
  out_.flush();
  err_.raw("Error: Database ");
  err_.raw(path);
  err_.raw(": ");
  err_.raw(error_);
  err_.raw('\n');
  err_.flush();
  const bool locked = lockedOut();
  releaseHandle();
  // A database that this run made and could not even give its schema (a
  // full disk, say) is of no use to anyone.
  if (!existed && !locked) removeDatabaseFiles(path);
  return false;
}

bool SqliteSink::lockedOut() const {
  if (db_ == nullptr) return false;
  const int code = sqlite3_errcode(db_) & 0xFF;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

void SqliteSink::releaseHandle() {
  for (sqlite3_stmt* st : statements_) sqlite3_finalize(st);
  statements_.clear();
  findFile_ = findLegacyFile_ = findUnchanged_ = deleteMessages_ = deleteFindings_ = insertFile_ =
      updateFile_ = endFile_ = insertFinding_ = insertMessage_ = insertRecipient_ = insertItem_ =
          indexMessages_ = filesInFolder_ = nullptr;
  if (db_ != nullptr) sqlite3_close(db_);
  db_ = nullptr;
}

void SqliteSink::close() {
  if (db_ == nullptr) return;
  finish();
  releaseHandle();
}

const FileFacts& SqliteSink::factsOf(std::string_view path) {
  if (factsPath_ != path || factsPath_.empty()) {
    factsPath_ = std::string(path);
    facts_ = fileFacts(factsPath_);
  }
  return facts_;
}

std::optional<FileStatus> SqliteSink::unchangedStatus(const FileRecord& file) {
  // Also after a failure: a file that is stored unchanged is no file that
  // this run failed to store.
  if (db_ == nullptr || options_.refresh) return std::nullopt;
  const FileFacts& facts = factsOf(file.path);
  if (!facts.exists) return std::nullopt;
  // Only files that were read are left alone: one that could not be, or was
  // no filing-cabinet file, is cheap to look at again.
  bindPath(findUnchanged_, 1, facts.canonicalPath);
  std::optional<FileStatus> status;
  if (sqlite3_step(findUnchanged_) == SQLITE_ROW) {
    const auto* by = reinterpret_cast<const char*>(sqlite3_column_text(findUnchanged_, 3));
    if (sqlite3_column_int64(findUnchanged_, 1) == static_cast<sqlite3_int64>(facts.size) &&
        sqlite3_column_type(findUnchanged_, 2) == SQLITE_INTEGER &&
        sqlite3_column_int64(findUnchanged_, 2) == facts.modifiedNs && by != nullptr &&
        writtenBy_ == by && sqlite3_column_int(findUnchanged_, 4) == 1)
      status = static_cast<FileStatus>(sqlite3_column_int(findUnchanged_, 0));
  }
  sqlite3_reset(findUnchanged_);
  sqlite3_clear_bindings(findUnchanged_);
  if (status) {
    ++unchanged_;
    skippedPath_ = factsPath_;
  }
  return status;
}

std::optional<std::int64_t> SqliteSink::findFile(const FileFacts& facts, std::string_view path) {
  std::optional<std::int64_t> id;
  bindPath(findFile_, 1, facts.canonicalPath);
  if (sqlite3_step(findFile_) == SQLITE_ROW) id = sqlite3_column_int64(findFile_, 0);
  sqlite3_reset(findFile_);
  sqlite3_clear_bindings(findFile_);
  if (id) return id;
  bindPlatform(findLegacyFile_, 1, path);
  if (sqlite3_step(findLegacyFile_) == SQLITE_ROW) id = sqlite3_column_int64(findLegacyFile_, 0);
  sqlite3_reset(findLegacyFile_);
  sqlite3_clear_bindings(findLegacyFile_);
  return id;
}

void SqliteSink::beginFile(const FileRecord& file) {
  if (db_ == nullptr) return;
  const std::string path(file.path);
  if (!skippedPath_.empty() && skippedPath_ == path) --unchanged_;  // wanted after all
  skippedPath_.clear();
  inFile_ = false;
  if (!ok_) {
    notStored_.push_back(path);
    return;
  }
  const FileFacts& facts = factsOf(path);
  std::optional<std::string> digest;
  if (file.kind != FILE_CANNOT_OPEN && facts.exists) digest = hasher_.sha256(path);
  // The write lock is taken at the start of a transaction, where waiting for
  // another writer is possible; a transaction that started as a reader could
  // only fail later.
  if (!inTransaction_) {
    if (!exec("BEGIN IMMEDIATE")) {
      notStored_.push_back(path);
      return;
    }
    inTransaction_ = true;
  }
  inFile_ = true;
  pendingFiles_.push_back(path);
  position_ = 0;
  fileMessages_ = 0;
  if (!exec("SAVEPOINT file")) {
    failFile();
    return;
  }

  const std::string_view kind = kindName(file.kind);
  const std::optional<std::int64_t> known = findFile(facts, path);
  sqlite3_stmt* st = insertFile_;
  if (known) {
    // The rows of an earlier run of the same file leave the search index
    // through the delete trigger, which needs them indexed: those of an
    // earlier commit are; those of this one (the same file named twice)
    // are indexed first.
    if (filesInBatch_.count(*known) != 0 && !indexPending()) {
      failFile();
      return;
    }
    sqlite3_bind_int64(deleteMessages_, 1, *known);
    if (!step(deleteMessages_)) {
      failFile();
      return;
    }
    if (sqlite3_changes(db_) > 0) replaced_ = true;
    // A file's findings are those of its last reading only.
    sqlite3_bind_int64(deleteFindings_, 1, *known);
    if (!step(deleteFindings_)) {
      failFile();
      return;
    }
    st = updateFile_;
    sqlite3_bind_int64(st, 8, *known);
  }
  bindPath(st, 1, path);
  bindPath(st, 2, facts.canonicalPath);
  if (kind.empty()) {
    sqlite3_bind_null(st, 3);
  } else {
    bindPlatform(st, 3, kind);
  }
  if (facts.exists) {
    sqlite3_bind_int64(st, 4, static_cast<sqlite3_int64>(facts.size));
    bindOptionalText(st, 5, facts.modified);
    sqlite3_bind_int64(st, 6, facts.modifiedNs);
  }
  bindOptionalText(st, 7, digest);
  if (!step(st)) {
    failFile();
    return;
  }
  fileId_ = known ? *known : sqlite3_last_insert_rowid(db_);
  filesInBatch_.insert(fileId_);
}

bool SqliteSink::addMessage(const MessageRecord& m) {
  if (!inFile_) return false;
  body_.clear();
  if (options_.storesTexts && m.textsRead) joinTexts(m, body_);
  ++position_;
  sqlite3_stmt* st = insertMessage_;
  sqlite3_bind_int64(st, 1, fileId_);
  sqlite3_bind_int64(st, 2, position_);
  bindText(st, 3, m.forum);
  bindText(st, 4, m.section);
  if (m.messageId) sqlite3_bind_int64(st, 5, *m.messageId);
  if (m.parentId) sqlite3_bind_int64(st, 6, *m.parentId);
  bindText(st, 7, m.subject);
  bindText(st, 8, m.fromName);
  bindText(st, 9, m.fromAddress);
  bindOptionalStamp(st, 10, m.created);
  bindOptionalStamp(st, 11, m.received);
  if (m.replyCount) sqlite3_bind_int(st, 12, *m.replyCount);
  if (options_.storesTexts && m.textsRead) bindText(st, 13, body_);
  if (m.threadId) sqlite3_bind_int64(st, 14, *m.threadId);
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
    // The database could not take a row (a full disk, say). A file goes in
    // whole or not at all, so its rows go again, and nothing more is
    // written; the run ends with the output error.
    failFile();
    return false;
  }
  ++fileMessages_;
  pendingBytes_ += body_.size();
  return true;
}

void SqliteSink::endFile(const FileRecord& file, FileStatus status) {
  if (!inFile_) return;
  const Findings* findings = file.findings;
  sqlite3_bind_int(endFile_, 1, status);
  bindPlatform(endFile_, 2, fileStatusMessage(status));
  bindPlatform(endFile_, 3, writtenBy_);
  // The texts of findings are ASCII, made by the program, not cabinet text.
  if (findings != nullptr && findings->damaged()) {
    bindPlatform(endFile_, 4, findings->damageSummary());
  } else {
    sqlite3_bind_null(endFile_, 4);
  }
  sqlite3_bind_int64(endFile_, 5, fileId_);
  if (!step(endFile_) || !insertFindings(findings) || !exec("RELEASE file")) {
    failFile();
    return;
  }
  inFile_ = false;
  pendingMessages_ += fileMessages_;
  // A file's rows always commit together; files are grouped into one commit
  // until some megabytes of text have come together, because every commit
  // makes the full-text index write and merge a segment of its own.
  if (pendingBytes_ >= kCommitBytes && commit()) {
    // A moment without the lock, in which another writer that waits for it
    // can take its turn.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool SqliteSink::insertFindings(const Findings* findings) {
  if (findings == nullptr) return true;
  for (const Finding& f : findings->list()) {
    sqlite3_stmt* st = insertFinding_;
    sqlite3_bind_int64(st, 1, fileId_);
    // The file's own headers belong to no message, and most findings to no
    // item: NULL then.
    if (f.message != 0) sqlite3_bind_int64(st, 2, f.message);
    if (f.item != 0) sqlite3_bind_int64(st, 3, f.item);
    sqlite3_bind_int64(st, 4, static_cast<sqlite3_int64>(f.offset));
    bindPlatform(st, 5, findingKindName(f.kind));
    bindPlatform(st, 6, severityName(f.severity));
    bindPlatform(st, 7, f.text);
    if (!step(st)) return false;
  }
  return true;
}

void SqliteSink::failFile() {
  ok_ = false;
  if (error_.empty()) error_ = sqlite3_errmsg(db_);
  std::string current;
  if (inFile_) {
    inFile_ = false;
    current = pendingFiles_.back();
    pendingFiles_.pop_back();
    if (!sqlite3_get_autocommit(db_)) {
      sqlite3_exec(db_, "ROLLBACK TO file", nullptr, nullptr, nullptr);
      sqlite3_exec(db_, "RELEASE file", nullptr, nullptr, nullptr);
    }
  }
  // The whole files before this one are kept if the database still can.
  commit();
  if (!current.empty()) notStored_.push_back(current);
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
  if (!inTransaction_) return true;
  inTransaction_ = false;
  pendingBytes_ = 0;
  // A failed statement may have made SQLite roll the transaction back
  // already; then nothing of it is stored.
  bool good = !sqlite3_get_autocommit(db_);
  if (!good) noteError(sqlite3_errmsg(db_));
  good = good && indexPending() && exec("COMMIT");
  firstUnindexed_ = 0;
  if (good) {
    files_ += pendingFiles_.size();
    messages_ += pendingMessages_;
  } else {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    notStored_.insert(notStored_.end(), pendingFiles_.begin(), pendingFiles_.end());
  }
  pendingFiles_.clear();
  filesInBatch_.clear();
  pendingMessages_ = 0;
  return good;
}

// Replacing rows leaves their old entries in the search index until its
// segments are merged: the index would grow with every run. One that
// replaced rows merges the whole index into one segment at its end.
bool SqliteSink::tidyIndex() {
  if (!exec("BEGIN IMMEDIATE")) return false;
  if (exec("INSERT INTO messages_fts(messages_fts) VALUES ('optimize')") && exec("COMMIT"))
    return true;
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

std::vector<StoredFile> SqliteSink::storedFilesIn(const std::string& canonicalFolder) {
  std::vector<StoredFile> found;
  if (db_ == nullptr || canonicalFolder.empty()) return found;
  // The resolved paths of the folder's files lie between "folder/" and
  // "folder0" ('0' follows '/'); those of the folders below it are passed
  // over. Text and BLOB paths are looked for apart, as each sorts apart.
  std::string low = canonicalFolder;
  if (low.back() != '/') low.push_back('/');
  std::string high = low;
  high.back() = '0';
  for (bool asBlob : {false, true}) {
    if (asBlob) {
      sqlite3_bind_blob(filesInFolder_, 1, low.data(), static_cast<int>(low.size()), SQLITE_STATIC);
      sqlite3_bind_blob(filesInFolder_, 2, high.data(), static_cast<int>(high.size()), SQLITE_STATIC);
    } else {
      sqlite3_bind_text(filesInFolder_, 1, low.data(), static_cast<int>(low.size()), SQLITE_STATIC);
      sqlite3_bind_text(filesInFolder_, 2, high.data(), static_cast<int>(high.size()), SQLITE_STATIC);
    }
    while (sqlite3_step(filesInFolder_) == SQLITE_ROW) {
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(filesInFolder_, 0));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(filesInFolder_, 0));
      if (bytes == nullptr || size <= low.size()) continue;
      std::string name(bytes + low.size(), size - low.size());
      if (name.find('/') != std::string::npos) continue;
      found.push_back({std::move(name)});
    }
    sqlite3_reset(filesInFolder_);
    sqlite3_clear_bindings(filesInFolder_);
  }
  return found;
}

bool SqliteSink::finish() {
  if (db_ == nullptr) return false;
  if (inFile_) failFile();
  commit();
  if (ok_ && replaced_) {
    replaced_ = false;
    tidyIndex();
  }
  if (!ok_ && !reported_) {
    reported_ = true;
    out_.flush();
    for (const std::string& path : notStored_) {
      err_.raw("Not stored: ");
      err_.raw(path);
      err_.raw('\n');
    }
    err_.flush();
  }
  notStored_.clear();
  return ok_;
}

}  // namespace fileclerk
