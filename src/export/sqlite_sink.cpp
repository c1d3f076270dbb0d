// Writing files, messages, recipients and items into the SQLite database.
#include "export/sqlite_sink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "export/output_file.h"
#include "export/sqlite_schema.h"
#include "report/charset.h"
#include "report/date_format.h"
#include "report/output.h"

namespace fileclerk {

namespace {

// The text gathered before the files written so far are committed.
constexpr std::uint64_t kCommitBytes = 8u << 20;

// Text that is no cabinet text (made by the program, or the platform's own
// bytes), bound as it is.
void bindOptionalText(Statement& st, int index, const std::optional<std::string>& text) {
  if (text) {
    st.bindText(index, *text);
  } else {
    st.bindNull(index);
  }
}

bool isAscii(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

void bindOptionalStamp(Statement& st, int index, const std::optional<DateStamp>& stamp) {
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

SqliteSink::SqliteSink(std::string path, DatabaseOptions options, Notices* notices)
    : options_(options),
      notices_(notices),
      writtenBy_(writerStamp(options.storesTexts)),
      path_(std::move(path)) {}

Refusal SqliteSink::open() {
  // A copy: opening starts by forgetting what the sink held.
  const std::string path = path_;
  return openPath(path) ? Refusal::None : Refusal::CannotCreate;
}

SqliteSink::~SqliteSink() { close(); }

void SqliteSink::bindCabinetText(Statement& st, int index, std::string_view bytes) {
  // The bound bytes must stay put until the statement has run: ASCII text is
  // bound where it lies, other text through a conversion buffer of its own
  // for each parameter, reused from row to row.
  if (isAscii(bytes)) {
    st.bindText(index, bytes, Statement::Bytes::Kept);
    return;
  }
  std::string& utf8 = scratch_.at(static_cast<std::size_t>(index));
  cp1252ToUtf8(bytes, utf8);
  st.bindText(index, utf8, Statement::Bytes::Kept);
}

void SqliteSink::bindPath(Statement& st, int index, std::string_view path) {
  // A path is a string of bytes: stored as text only when a UTF-8 client can
  // read it as such.
  if (isValidUtf8(path)) {
    st.bindText(index, path);
  } else {
    st.bindBlob(index, path);
  }
}

void SqliteSink::noteError(const char* message) {
  ok_ = false;
  if (error_.empty()) {
    error_ = message != nullptr ? message : "unknown error";
    lockFailure_ = lockedOut();
  }
}

bool SqliteSink::exec(const char* sql) {
  if (!db_.isOpen()) return false;
  std::string reason;
  if (db_.exec(sql, reason)) return true;
  noteError(reason.c_str());
  return false;
}

bool SqliteSink::run(Statement& st) {
  const int rc = st.step();
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) noteError(db_.errorMessage());
  st.reset();
  return rc == SQLITE_DONE;
}

Statement SqliteSink::prepare(const char* sql) {
  Statement st = db_.prepare(sql, SQLITE_PREPARE_PERSISTENT);
  if (!st) noteError(db_.errorMessage());
  return st;
}

void SqliteSink::tellWaiting() {
  if (toldWaiting_) return;
  toldWaiting_ = true;
  if (notices_ == nullptr) return;
  notices_->tell("Waiting for another program that writes the database (at most " +
                 std::to_string((options_.busyTimeoutMs + 999) / 1000) + " seconds)...\n");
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

bool SqliteSink::schemaStep(bool (*step)(Connection&, std::string&)) {
  std::string reason;
  if (step(db_, reason)) return true;
  noteError(reason.c_str());
  return false;
}

bool SqliteSink::openDatabase(const std::string& path) {
  if (!db_.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX)) {
    noteError(db_.isOpen() ? db_.errorMessage() : "out of memory");
    return false;
  }
  sqlite3_extended_result_codes(db_.handle(), 1);
  sqlite3_busy_handler(db_.handle(), &SqliteSink::onBusy, this);
  scratch_.assign(16, std::string());
  if (!schemaStep(checkSchemaVersion)) return false;
  // A write-ahead log with normal syncing: a commit does not wait for the
  // disk, and the database stays whole whatever happens; a crash of the
  // machine can only lose the last files written, which a re-run writes again.
  // Large pages suit the long message texts: far fewer overflow pages, and
  // the import runs about a third faster. It only applies to a new database.
  if (!exec("PRAGMA page_size = 65536") || !exec("PRAGMA journal_mode = WAL") ||
      !exec("PRAGMA synchronous = NORMAL") || !exec("PRAGMA cache_size = -32768") ||
      !schemaStep(upgradeSchema))
    return false;
  // Foreign keys, and with them the cascades, are a setting of each
  // connection in SQLite.
  if (!exec("PRAGMA foreign_keys = ON")) return false;
  sql_.findFile = prepare("SELECT id FROM files WHERE canonical_path = ?1");
  // A row of version 1 knows only the path as given.
  sql_.findLegacyFile =
      prepare("SELECT id FROM files WHERE canonical_path IS NULL AND path = ?1 LIMIT 1");
  sql_.findUnchanged = prepare(
      "SELECT status, size, modified_ns, written_by, kind IS NOT NULL FROM files "
      "WHERE canonical_path = ?1");
  sql_.deleteMessages = prepare("DELETE FROM messages WHERE file_id = ?1");
  sql_.deleteFindings = prepare("DELETE FROM findings WHERE file_id = ?1");
  sql_.insertFile = prepare(
      "INSERT INTO files(path, canonical_path, kind, size, modified, modified_ns, sha256, status, "
      "status_text) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, '')");
  sql_.updateFile = prepare(
      "UPDATE files SET path = ?1, canonical_path = ?2, kind = ?3, size = ?4, modified = ?5, "
      "modified_ns = ?6, sha256 = ?7, written_by = NULL, status = 0, status_text = '', "
      "damage = NULL WHERE id = ?8");
  sql_.endFile = prepare(
      "UPDATE files SET status = ?1, status_text = ?2, written_by = ?3, damage = ?4 WHERE id = ?5");
  sql_.insertFinding = prepare(
      "INSERT INTO findings(file_id, message, item, offset, kind, severity, text) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  sql_.insertMessage = prepare(
      "INSERT INTO messages(file_id, position, forum, section, message_id, parent_id, subject, "
      "from_name, from_id, created, received, reply_count, body, thread_id) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
  sql_.indexMessages = prepare(
      "INSERT INTO messages_fts(rowid, subject, from_name, body) "
      "SELECT id, subject, from_name, body FROM messages WHERE id >= ?1");
  sql_.insertRecipient = prepare(
      "INSERT INTO recipients(message, position, kind, name, address) VALUES (?1, ?2, ?3, ?4, ?5)");
  sql_.insertItem = prepare(
      "INSERT INTO items(message, position, item_type, type_name, subject, file_name, path_name, "
      "size) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  sql_.filesInFolder = prepare(
      "SELECT canonical_path FROM files "
      "WHERE canonical_path >= ?1 AND canonical_path < ?2");
  return ok_;
}

bool SqliteSink::openPath(const std::string& path) {
  close();
  ok_ = true;
  error_.clear();
  lockFailure_ = false;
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
  if (ok_ && db_.isOpen()) return true;
  if (notices_ != nullptr) notices_->tell("Error: Database " + path + ": " + error_ + "\n");
  const bool locked = lockedOut();
  releaseHandle();
  // A database that this run made and could not even give its schema (a
  // full disk, say) is of no use to anyone.
  if (!existed && !locked) removeDatabaseFiles(path);
  return false;
}

bool SqliteSink::lockedOut() const {
  if (!db_.isOpen()) return false;
  const int code = db_.errorCode();
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

void SqliteSink::releaseHandle() {
  // The statements go first: a connection with statements left is not
  // closed.
  sql_ = Statements();
  db_.close();
}

void SqliteSink::close() {
  if (!db_.isOpen()) return;
  commitRun();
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
  if (!db_.isOpen() || options_.refresh) return std::nullopt;
  const FileFacts& facts = factsOf(file.path);
  if (!facts.exists) return std::nullopt;
  // Only files that were read are left alone: one that could not be, or was
  // no filing-cabinet file, is cheap to look at again.
  Statement& st = sql_.findUnchanged;
  bindPath(st, 1, facts.canonicalPath);
  std::optional<FileStatus> status;
  if (st.step() == SQLITE_ROW) {
    const char* by = st.columnText(3);
    if (st.columnInt64(1) == static_cast<std::int64_t>(facts.size) &&
        st.columnType(2) == SQLITE_INTEGER && st.columnInt64(2) == facts.modifiedNs &&
        by != nullptr && writtenBy_ == by && st.columnInt(4) == 1)
      status = static_cast<FileStatus>(st.columnInt(0));
  }
  st.reset();
  if (status) {
    ++unchanged_;
    skippedPath_ = factsPath_;
  }
  return status;
}

std::optional<std::int64_t> SqliteSink::findFile(const FileFacts& facts, std::string_view path) {
  std::optional<std::int64_t> id;
  bindPath(sql_.findFile, 1, facts.canonicalPath);
  if (sql_.findFile.step() == SQLITE_ROW) id = sql_.findFile.columnInt64(0);
  sql_.findFile.reset();
  if (id) return id;
  sql_.findLegacyFile.bindText(1, path);
  if (sql_.findLegacyFile.step() == SQLITE_ROW) id = sql_.findLegacyFile.columnInt64(0);
  sql_.findLegacyFile.reset();
  return id;
}

void SqliteSink::beginFile(const FileRecord& file) {
  if (!db_.isOpen()) return;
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
  if (file.kind != FILE_CANNOT_OPEN && facts.exists) {
    if (const std::optional<Sha256> sum = hasher_.sha256(path)) digest = hexDigits(*sum);
  }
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
  Statement* st = &sql_.insertFile;
  if (known) {
    // The rows of an earlier run of the same file leave the search index
    // through the delete trigger, which needs them indexed: those of an
    // earlier commit are; those of this one (the same file named twice)
    // are indexed first.
    if (filesInBatch_.count(*known) != 0 && !indexPending()) {
      failFile();
      return;
    }
    if (!run(sql_.deleteMessages.bind(1, *known))) {
      failFile();
      return;
    }
    if (db_.changes() > 0) replaced_ = true;
    // A file's findings are those of its last reading only.
    if (!run(sql_.deleteFindings.bind(1, *known))) {
      failFile();
      return;
    }
    st = &sql_.updateFile;
    st->bind(8, *known);
  }
  bindPath(*st, 1, path);
  bindPath(*st, 2, facts.canonicalPath);
  if (kind.empty()) {
    st->bindNull(3);
  } else {
    st->bindText(3, kind);
  }
  if (facts.exists) {
    st->bind(4, static_cast<std::int64_t>(facts.size));
    bindOptionalText(*st, 5, facts.modified);
    st->bind(6, facts.modifiedNs);
  }
  bindOptionalText(*st, 7, digest);
  if (!run(*st)) {
    failFile();
    return;
  }
  fileId_ = known ? *known : db_.lastInsertRowid();
  filesInBatch_.insert(fileId_);
}

bool SqliteSink::addMessage(const MessageRecord& m) {
  if (!inFile_) return false;
  body_.clear();
  if (options_.storesTexts && m.textsRead) joinTexts(m, body_);
  ++position_;
  Statement& st = sql_.insertMessage;
  st.bind(1, fileId_).bind(2, position_);
  bindCabinetText(st, 3, m.forum);
  bindCabinetText(st, 4, m.section);
  if (m.messageId) st.bind(5, *m.messageId);
  if (m.parentId) st.bind(6, *m.parentId);
  bindCabinetText(st, 7, m.subject);
  bindCabinetText(st, 8, m.fromName);
  bindCabinetText(st, 9, m.fromAddress);
  bindOptionalStamp(st, 10, m.created);
  bindOptionalStamp(st, 11, m.received);
  if (m.replyCount) st.bind(12, *m.replyCount);
  if (options_.storesTexts && m.textsRead) bindCabinetText(st, 13, body_);
  if (m.threadId) st.bind(14, *m.threadId);
  bool good = run(st);
  const std::int64_t messageRow = db_.lastInsertRowid();
  if (good && firstUnindexed_ == 0) firstUnindexed_ = messageRow;
  std::int64_t pos = 0;
  for (const RecipientRecord& r : m.recipients) {
    if (!good) break;
    Statement& row = sql_.insertRecipient;
    row.bind(1, messageRow).bind(2, ++pos).bindText(3, recipientKindName(r.kind));
    bindCabinetText(row, 4, r.name);
    bindCabinetText(row, 5, r.address);
    good = run(row);
  }
  pos = 0;
  for (const ItemRecord& item : m.items) {
    if (!good) break;
    Statement& row = sql_.insertItem;
    row.bind(1, messageRow).bind(2, ++pos).bind(3, item.itemType).bindText(4, item.typeName);
    bindCabinetText(row, 5, item.subject);
    bindCabinetText(row, 6, item.fileName);
    bindCabinetText(row, 7, item.pathName);
    good = run(row.bind(8, item.size));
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
  Statement& st = sql_.endFile;
  st.bind(1, status).bindText(2, fileStatusMessage(status)).bindText(3, writtenBy_);
  // The texts of findings are ASCII, made by the program, not cabinet text.
  if (findings != nullptr && findings->damaged()) {
    st.bindText(4, findings->damageSummary());
  } else {
    st.bindNull(4);
  }
  st.bind(5, fileId_);
  if (!run(st) || !insertFindings(findings) || !exec("RELEASE file")) {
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
    Statement& st = sql_.insertFinding;
    st.bind(1, fileId_);
    // The file's own headers belong to no message, and most findings to no
    // item: NULL then.
    if (f.message != 0) st.bind(2, f.message);
    if (f.item != 0) st.bind(3, f.item);
    st.bind(4, static_cast<std::int64_t>(f.offset))
        .bindText(5, findingKindName(f.kind))
        .bindText(6, severityName(f.severity))
        .bindText(7, f.text);
    if (!run(st)) return false;
  }
  return true;
}

void SqliteSink::failFile() {
  ok_ = false;
  if (error_.empty()) {
    error_ = db_.errorMessage();
    lockFailure_ = lockedOut();
  }
  std::string current;
  if (inFile_) {
    inFile_ = false;
    current = pendingFiles_.back();
    pendingFiles_.pop_back();
    if (db_.inTransaction()) {
      db_.execQuietly("ROLLBACK TO file");
      db_.execQuietly("RELEASE file");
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
  sql_.indexMessages.bind(1, firstUnindexed_);
  firstUnindexed_ = 0;
  return run(sql_.indexMessages);
}

bool SqliteSink::commit() {
  if (!inTransaction_) return true;
  inTransaction_ = false;
  pendingBytes_ = 0;
  // A failed statement may have made SQLite roll the transaction back
  // already; then nothing of it is stored.
  bool good = db_.inTransaction();
  if (!good) noteError(db_.errorMessage());
  good = good && indexPending() && exec("COMMIT");
  firstUnindexed_ = 0;
  if (good) {
    files_ += pendingFiles_.size();
    messages_ += pendingMessages_;
  } else {
    if (db_.inTransaction()) db_.execQuietly("ROLLBACK");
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
  if (db_.inTransaction()) db_.execQuietly("ROLLBACK");
  return false;
}

std::vector<std::string> SqliteSink::heldFilesIn(const std::string& canonicalFolder) {
  std::vector<std::string> found;
  if (!db_.isOpen() || canonicalFolder.empty()) return found;
  // The resolved paths of the folder's files lie between "folder/" and
  // "folder0" ('0' follows '/'); those of the folders below it are passed
  // over. Text and BLOB paths are looked for apart, as each sorts apart.
  std::string low = canonicalFolder;
  if (low.back() != '/') low.push_back('/');
  std::string high = low;
  high.back() = '0';
  Statement& st = sql_.filesInFolder;
  for (bool asBlob : {false, true}) {
    if (asBlob) {
      st.bindBlob(1, low, Statement::Bytes::Kept).bindBlob(2, high, Statement::Bytes::Kept);
    } else {
      st.bindText(1, low, Statement::Bytes::Kept).bindText(2, high, Statement::Bytes::Kept);
    }
    while (st.step() == SQLITE_ROW) {
      const std::string_view bytes = st.columnBlob(0);
      if (bytes.size() <= low.size()) continue;
      std::string name(bytes.substr(low.size()));
      if (name.find('/') != std::string::npos) continue;
      found.push_back(std::move(name));
    }
    st.reset();
  }
  return found;
}

ExportEnd SqliteSink::finish() {
  ExportEnd end;
  if (!commitRun()) {
    end.whole = false;
    for (const std::string& path : notStored_) end.notes += "Not stored: " + path + "\n";
    // Another program that held the database past the wait is no failure
    // to write: the run says so as it does when it cannot open it.
    end.failure = lockFailure_ ? "\nError: Database " + path_ + ": " + error_ + "\n"
                               : writeErrorMessage(path_, error_);
  }
  notStored_.clear();
  end.summary = countOf(files_, "file") + " and " + countOf(messages_, "message") +
                " written to the database.\n";
  if (unchanged_ != 0)
    end.summary += countOf(unchanged_, "unchanged file") +
                   " left as stored (--refresh stores them again).\n";
  close();
  return end;
}

bool SqliteSink::commitRun() {
  if (!db_.isOpen()) return false;
  if (inFile_) failFile();
  commit();
  if (ok_ && replaced_) {
    replaced_ = false;
    tidyIndex();
  }
  return ok_;
}

}  // namespace fileclerk
