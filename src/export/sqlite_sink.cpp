// Writing files, messages, recipients and items into the SQLite database.
#include "export/sqlite_sink.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include "export/output_file.h"
#include "export/sqlite_schema.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "report/charset.h"
#include "report/date_format.h"
#include "report/output.h"

namespace fileclerk {

namespace {

// The text gathered before the files written so far are committed: every
// commit makes the full-text index write and merge a segment of its own. The
// files of a commit stay in memory until it is done, to be written again
// without a file that fails; files without texts (/NOM) are also committed
// by the memory their other rows take, and by their number.
constexpr std::uint64_t kCommitBytes = 8u << 20;
// The rows besides their text that a commit holds: what files without texts
// are committed by.
constexpr std::uint64_t kCommitRowBytes = 2u << 20;
constexpr std::size_t kCommitFiles = 2000;
// A file holding more than this is handed to the writer in parts, written in
// a transaction of its own.
constexpr std::size_t kChunkBytes = 256u << 10;
// How much the run may hand over before it waits for the writer.
constexpr std::size_t kQueueBytes = 512u << 10;
// The chunks that wake a writer waiting for work (or a quarter of the room).
constexpr std::size_t kWakeChunks = 64;
// The page cache while the late indexes of a first import are sorted.
constexpr const char* kEndCacheSql = "PRAGMA cache_size = -1536";
// What a file and a message cost in memory besides their text.
constexpr std::size_t kFileWeight = 512;
// The messages handed to the search index at once: those of the files
// written since the last, up to this much text or this many.
constexpr std::size_t kIndexBatchBytes = 256u << 10;
constexpr std::size_t kIndexBatchEntries = 1024;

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

void bindOptional(Statement& st, int index, const std::optional<std::int64_t>& value) {
  if (value) st.bind(index, *value);
}

std::int64_t monotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The paths that a failed open leaves behind.
void removeDatabaseFiles(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) platform::removeFile(path + suffix);
}

}  // namespace


// The rows of one file as the writer takes them: every text converted to
// UTF-8 and copied into one buffer, since the records are gone once the
// run's call returns. A big file comes in several chunks: the first opens
// it, the last closes it.
struct SqliteSink::Chunk {
  // A place in text; a NULL when absent.
  struct Span {
    std::size_t at = 0, size = 0;
    bool present = true;
  };
  struct Message {
    Span forum, section, subject, fromName, fromId, created, received, body;
    std::optional<std::int64_t> messageId, parentId, threadId, replyCount;
    std::size_t recipientsEnd = 0, itemsEnd = 0;
  };
  struct Recipient {
    RecipientKind kind = RecipientKind::To;
    Span name, address;
  };
  struct Item {
    std::int64_t itemType = 0, size = 0;
    Span typeName, subject, fileName, pathName;
  };

  bool first = true;
  bool last = false;
  // A file stored with the same bytes: only its path, size and time change.
  bool touchOnly = false;
  std::int64_t touchId = 0;

  std::string path;
  FileFacts facts;
  std::optional<std::string> digest;
  std::string_view kind;  // a literal
  FileStatus status = STATUS_OK;
  std::optional<std::string> damage;
  std::vector<Finding> findings;

  std::string text;
  std::vector<Message> messages;
  std::vector<Recipient> recipients;
  std::vector<Item> items;

  std::string_view view(const Span& span) const { return {text.data() + span.at, span.size}; }
  std::size_t weight() const {
    return kFileWeight + text.size() + messages.size() * sizeof(Message) +
           recipients.size() * sizeof(Recipient) + items.size() * sizeof(Item) +
           findings.size() * sizeof(Finding);
  }
};

namespace {

void bindSpan(Statement& st, int index, const SqliteSink::Chunk& c,
              const SqliteSink::Chunk::Span& span) {
  if (span.present) {
    st.bindText(index, c.view(span), Statement::Bytes::Kept);
  } else {
    st.bindNull(index);
  }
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
      path_(std::move(path)),
      indexParts_(SearchIndexBuilder::partsFor(platform::availableCores())),
      indexer_(indexParts_) {}

Refusal SqliteSink::open() {
  runThread_ = std::this_thread::get_id();
  // A copy: opening starts by forgetting what the sink held.
  const std::string path = path_;
  if (!openPath(path)) return Refusal::CannotCreate;
  // Without a thread of its own, the index is built from the rows at the
  // end.
  if (firstImport_ && !indexer_.start()) rebuildIndex_ = true;
  startWriter();
  return Refusal::None;
}

SqliteSink::~SqliteSink() { close(); }

void SqliteSink::bindPath(Statement& st, int index, std::string_view path) {
  // A path is a string of bytes: stored as text only when a UTF-8 client can
  // read it as such.
  if (isValidUtf8(path)) {
    st.bindText(index, path, Statement::Bytes::Kept);
  } else {
    st.bindBlob(index, path, Statement::Bytes::Kept);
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
  // The notices belong to the run's thread: the writer only leaves word.
  if (std::this_thread::get_id() != runThread_) {
    waitingNoticed_ = true;
    return;
  }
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

namespace {

// The first value of a query, or fallback.
std::int64_t queryValue(Connection& db, const char* sql, std::int64_t fallback) {
  Statement st = db.prepare(sql);
  if (!st || st.step() != SQLITE_ROW) return fallback;
  return st.columnInt64(0);
}

}  // namespace

bool SqliteSink::openDatabase(const std::string& path) {
  // SQLite sorts (the indexes that a first import makes at its end) in
  // memory up to 250 pages by default, 16 MB with the large pages: a tenth
  // of that is plenty before it goes on in a temporary file. A setting of
  // the whole library, taken before its first use (later it is refused, and
  // the default stays).
  //
  // The library's count of the memory it holds takes a lock of the whole
  // library on every allocation, for which the writer and the search index
  // thread would wait on each other; nothing here reads the count.
  static const bool librarySet = sqlite3_config(SQLITE_CONFIG_PMASZ, 24) == SQLITE_OK &&
                                 sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  (void)librarySet;
  if (!db_.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX)) {
    noteError(db_.isOpen() ? db_.errorMessage() : "out of memory");
    return false;
  }
  sqlite3_extended_result_codes(db_.handle(), 1);
  sqlite3_busy_handler(db_.handle(), &SqliteSink::onBusy, this);
  const std::int64_t version = queryValue(db_, "PRAGMA user_version", 0);
  if (version == kUnfinishedVersion) {
    leftUnfinished_ = true;
    return false;
  }
  if (version == kReindexVersion) {
    if (!exec("PRAGMA journal_mode = WAL") || !buildIndexAgain()) return false;
    if (notices_ != nullptr)
      notices_->tell("Database " + path + ": a run that replaced most of its messages stopped " +
                     "before its end; its search index is built again.\n");
  }
  if (!schemaStep(checkSchemaVersion)) return false;
  newDatabase_ = queryValue(db_, "SELECT count(*) FROM sqlite_master", 1) == 0;
  // Large pages suit the long message texts: far fewer overflow pages, and
  // the import runs about a third faster. Pages freed by replaced rows are
  // given back at the end of a run. Both only apply to a new database.
  if (newDatabase_ &&
      (!exec("PRAGMA page_size = 65536") || !exec("PRAGMA auto_vacuum = INCREMENTAL")))
    return false;
  // A write-ahead log with normal syncing: a commit does not wait for the
  // disk, readers never wait for the writer, and the database stays whole
  // whatever happens; a crash of the machine can only lose the last files
  // written, which a re-run writes again (a file is committed whole or not
  // at all, and a file not stored is simply imported by the next run). The
  // cache stays small: a commit's pages are written to the log anyway.
  //
  // A new database is filled without either, by a rollback journal cut
  // back at each commit (a batch that fails can still be rolled back; the
  // pages a batch adds to the end of the file are not journalled) and
  // without waiting for the disk: this writes most pages once instead of
  // twice. Meanwhile the run
  // holds the lock throughout, so that no other program sees the database
  // half made, and its schema version says that it is not complete yet: a
  // database whose first import was killed is known and made anew.
  const bool fresh = newDatabase_;
  if (fresh) {
    if (!exec("PRAGMA locking_mode = EXCLUSIVE") || !exec("PRAGMA journal_mode = TRUNCATE") ||
        !exec("PRAGMA synchronous = OFF"))
      return false;
  } else if (!exec("PRAGMA journal_mode = WAL") || !exec("PRAGMA synchronous = NORMAL")) {
    return false;
  }
  if (!exec(fresh ? "PRAGMA cache_size = -3072" : "PRAGMA cache_size = -8192")) return false;
  int startedFrom = -1;
  std::string reason;
  if (!upgradeSchema(db_, reason, &startedFrom)) {
    noteError(reason.c_str());
    return false;
  }
  if (fresh && startedFrom != 0) {
    // Another program gave it its schema first: it is opened as any other.
    openAgain_ = true;
    return false;
  }
  if (fresh) {
    const std::string unfinished = "PRAGMA user_version = " + std::to_string(kUnfinishedVersion);
    if (!exec(unfinished.c_str()) || !schemaStep(dropIndexTriggers) ||
        !schemaStep(dropLateIndexes))
      return false;
    firstImport_ = true;
  }
  // Foreign keys, and with them the cascades, are a setting of each
  // connection in SQLite.
  if (!exec("PRAGMA foreign_keys = ON")) return false;
  heldFiles_ = queryValue(db_, "SELECT EXISTS (SELECT 1 FROM files)", 1) != 0;
  messagesAtOpen_ = heldFiles_ ? queryValue(db_, "SELECT count(*) FROM messages", 0) : 0;
  messagesDeleted_ = 0;
  legacyRows_ =
      queryValue(db_, "SELECT EXISTS (SELECT 1 FROM files WHERE canonical_path IS NULL)", 1) != 0;
  sql_.findFile = prepare("SELECT id, status FROM files WHERE canonical_path = ?1");
  // A row of version 1 knows only the path as given.
  sql_.findLegacyFile = prepare(
      "SELECT id, status FROM files WHERE canonical_path IS NULL AND path = ?1 LIMIT 1");
  sql_.findCopied = prepare(
      "SELECT id FROM files WHERE sha256 = ?1 AND copy_of IS NULL AND kind IS NOT NULL "
      "AND written_by = ?2 AND id IS NOT ?3 ORDER BY id LIMIT 1");
  sql_.findHeir = prepare("SELECT id FROM files WHERE copy_of = ?1 ORDER BY id LIMIT 1");
  sql_.moveMessages = prepare("UPDATE messages SET file_id = ?1 WHERE file_id = ?2");
  sql_.moveFindings = prepare("UPDATE findings SET file_id = ?1 WHERE file_id = ?2");
  sql_.makeOriginal = prepare("UPDATE files SET copy_of = NULL WHERE id = ?1");
  sql_.repointCopies = prepare("UPDATE files SET copy_of = ?1 WHERE copy_of = ?2");
  sql_.deleteMessages = prepare("DELETE FROM messages WHERE file_id = ?1");
  sql_.deleteFindings = prepare("DELETE FROM findings WHERE file_id = ?1");
  sql_.insertFile = prepare(
      "INSERT INTO files(path, canonical_path, kind, size, modified, modified_ns, sha256, status, "
      "status_text, written_by, damage, copy_of) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
  sql_.updateFile = prepare(
      "UPDATE files SET path = ?1, canonical_path = ?2, kind = ?3, size = ?4, modified = ?5, "
      "modified_ns = ?6, sha256 = ?7, status = ?8, status_text = ?9, written_by = ?10, "
      "damage = ?11, copy_of = ?12 WHERE id = ?13");
  sql_.endFile = prepare(
      "UPDATE files SET status = ?1, status_text = ?2, written_by = ?3, damage = ?4 WHERE id = ?5");
  sql_.touchFile = prepare(
      "UPDATE files SET path = ?1, size = ?2, modified = ?3, modified_ns = ?4 WHERE id = ?5");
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
  return ok_ && (!heldFiles_ || openReader(path));
}

// The run's own thread looks up stored files on a second connection, which
// reads what is committed while the writer goes on writing.
bool SqliteSink::openReader(const std::string& path) {
  if (!reader_.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX)) {
    noteError(reader_.isOpen() ? reader_.errorMessage() : "out of memory");
    return false;
  }
  sqlite3_busy_timeout(reader_.handle(), options_.busyTimeoutMs);
  lookups_.findUnchanged = reader_.prepare(
      "SELECT status, size, modified_ns, written_by, kind IS NOT NULL, sha256, id, path "
      "FROM files WHERE canonical_path = ?1",
      SQLITE_PREPARE_PERSISTENT);
  lookups_.filesInFolder = reader_.prepare(
      "SELECT canonical_path FROM files WHERE canonical_path >= ?1 AND canonical_path < ?2",
      SQLITE_PREPARE_PERSISTENT);
  if (lookups_.findUnchanged && lookups_.filesInFolder) return true;
  noteError(reader_.errorMessage());
  return false;
}

bool SqliteSink::openPath(const std::string& path) {
  close();
  ok_ = true;
  error_.clear();
  lockFailure_ = false;
  firstImport_ = leftUnfinished_ = openAgain_ = rebuildIndex_ = reindexing_ = false;
  path_ = path;
  if (path.empty()) return false;
  platform::FileInfo info;
  bool existed = platform::statPath(path, info, false);
  bool madeAnew = false;
  // The schema's steps roll back what they began when one fails, which
  // clears the connection's last result: whether a step found the database
  // locked is asked of the step itself too.
  const auto lockedAtOpen = [&] {
    const int code = db_.isOpen() ? db_.lastExecFailure() : 0;
    return lockedOut() || code == SQLITE_BUSY || code == SQLITE_LOCKED;
  };
  for (int attempt = 0;; ++attempt) {
    // While another program sets up or changes the database, SQLite may say
    // it is busy without waiting (where waiting could deadlock): then the
    // whole opening is tried again, with no lock held, until the time is up.
    const std::int64_t start = monotonicMs();
    while (!openDatabase(path) && lockedAtOpen()) {
      if (monotonicMs() - start >= options_.busyTimeoutMs) break;
      releaseHandle();
      tellWaiting();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ok_ = true;
      error_.clear();
    }
    if (!leftUnfinished_ && !openAgain_ && ok_ && db_.isOpen()) return true;
    if (attempt > 4 || !(leftUnfinished_ || openAgain_)) break;
    releaseHandle();
    if (leftUnfinished_ && !madeAnew) {
      // Nobody holds it (its maker held the lock to the end): the run that
      // made it stopped before its end, and what it wrote may be broken.
      removeDatabaseFiles(path);
      existed = false;
      madeAnew = true;
      if (notices_ != nullptr)
        notices_->tell("Database " + path +
                       ": its first import stopped before its end; it is made anew.\n");
    }
    leftUnfinished_ = openAgain_ = false;
    ok_ = true;
    error_.clear();
  }
  if (leftUnfinished_ || openAgain_) noteError("its first import stopped before its end");
  if (notices_ != nullptr) notices_->tell("Error: Database " + path + ": " + error_ + "\n");
  const bool locked = lockedAtOpen();
  releaseHandle();
  // A database that this run made and could not even give its schema (a
  // full disk, say) is of no use to anyone.
  if (!existed && !locked) removeDatabaseFiles(path);
  return false;
}

bool SqliteSink::lockedOut() const {
  for (const Connection* c : {&db_, &reader_}) {
    if (!c->isOpen()) continue;
    const int code = c->errorCode();
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) return true;
  }
  return false;
}

void SqliteSink::releaseHandle() {
  // The statements go first: a connection with statements left is not
  // closed.
  sql_ = Statements();
  lookups_ = Lookups();
  reader_.close();
  db_.close();
}

void SqliteSink::close() {
  if (!db_.isOpen()) return;
  commitRun();
  releaseHandle();
}

void SqliteSink::notRead(const std::string& path) { notHandedOn_.push_back(path); }

void SqliteSink::notStored(const std::string& path) {
  const std::lock_guard<std::mutex> lock(mutex_);
  notStored_.push_back(path);
}

const FileFacts& SqliteSink::factsOf(std::string_view path) {
  if (factsPath_ != path || factsPath_.empty()) {
    factsPath_ = std::string(path);
    facts_ = fileFacts(factsPath_);
    digest_.reset();
    digestKnown_ = false;
  }
  return facts_;
}

std::optional<FileStatus> SqliteSink::unchangedStatus(const FileRecord& file) {
  // Also after a failure: a file that is stored unchanged is no file that
  // this run failed to store. A database that held no files when it was
  // opened has none to leave alone.
  if (!db_.isOpen() || !heldFiles_) return std::nullopt;
  const FileFacts& facts = factsOf(file.path);
  if (!facts.exists) return std::nullopt;
  // Only files that were read are left alone: one that could not be, or was
  // no filing-cabinet file, is cheap to look at again.
  Statement& st = lookups_.findUnchanged;
  bindPath(st, 1, facts.canonicalPath);
  std::optional<FileStatus> status;
  std::unique_ptr<Chunk> touch;
  if (st.step() == SQLITE_ROW) {
    const char* by = st.columnText(3);
    const bool sameWriter = by != nullptr && writtenBy_ == by && st.columnInt(4) == 1;
    const bool sameTime = st.columnInt64(1) == static_cast<std::int64_t>(facts.size) &&
                          st.columnType(2) == SQLITE_INTEGER && st.columnInt64(2) == facts.modifiedNs;
    const char* storedDigest = st.columnText(5);
    if (sameWriter && !options_.refresh && sameTime) {
      status = static_cast<FileStatus>(st.columnInt(0));
    } else if (sameWriter && options_.refresh && storedDigest != nullptr) {
      // Read again only when its bytes differ from those stored: the rows
      // they give would be the same.
      if (!digestKnown_) {
        if (const std::optional<Sha256> sum = hasher_.sha256(factsPath_)) digest_ = hexDigits(*sum);
        digestKnown_ = true;
      }
      if (digest_ && *digest_ == storedDigest) {
        status = static_cast<FileStatus>(st.columnInt(0));
        const std::string_view storedPath = st.columnBlob(7);
        if (!sameTime || storedPath != file.path) {
          touch = std::make_unique<Chunk>();
          touch->touchOnly = true;
          touch->last = true;
          touch->touchId = st.columnInt64(6);
          touch->path = std::string(file.path);
          touch->facts = facts;
        }
      }
    }
  }
  st.reset();
  if (status) {
    ++unchanged_;
    skippedPath_ = factsPath_;
    if (touch) {
      current_ = std::move(touch);
      handOver(true);
    }
  }
  return status;
}

void SqliteSink::beginFile(const FileRecord& file) {
  if (!db_.isOpen()) return;
  const std::string path(file.path);
  if (!skippedPath_.empty() && skippedPath_ == path) --unchanged_;  // wanted after all
  skippedPath_.clear();
  inFile_ = false;
  if (!ok_) {
    notHandedOn_.push_back(path);
    return;
  }
  const FileFacts& facts = factsOf(path);
  if (!digestKnown_) {
    if (file.kind != FILE_CANNOT_OPEN && facts.exists) {
      if (const std::optional<Sha256> sum = hasher_.sha256(path)) digest_ = hexDigits(*sum);
    }
    digestKnown_ = true;
  }
  current_ = std::make_unique<Chunk>();
  current_->path = path;
  current_->facts = facts;
  current_->digest = file.kind != FILE_CANNOT_OPEN && facts.exists ? digest_ : std::nullopt;
  current_->kind = kindName(file.kind);
  inFile_ = true;
}

bool SqliteSink::appendText(std::string_view bytes, std::size_t& at, std::size_t& size) {
  std::string& text = current_->text;
  at = text.size();
  size = 0;
  // A field that the reader never filled (no bytes at all, not even an
  // empty place in the file) stays NULL, as it always was.
  if (bytes.data() == nullptr) return false;
  if (isAscii(bytes)) {
    text.append(bytes);
  } else {
    cp1252ToUtf8(bytes, scratch_);
    text.append(scratch_);
  }
  size = text.size() - at;
  return true;
}

bool SqliteSink::addMessage(const MessageRecord& m) {
  if (!inFile_) return false;
  if (!ok_) {
    // The database can take nothing more: the file is not stored.
    inFile_ = false;
    notStored(current_->path);
    current_.reset();
    return false;
  }
  Chunk& c = *current_;
  Chunk::Message row;
  const auto text = [&](std::string_view bytes, Chunk::Span& span) {
    span.present = appendText(bytes, span.at, span.size);
  };
  const auto stamp = [&](const std::optional<DateStamp>& date, Chunk::Span& span) {
    const std::optional<std::string> iso = date ? isoDateTime(*date) : std::nullopt;
    span.present = iso.has_value();
    if (iso) {
      span.at = c.text.size();
      span.size = iso->size();
      c.text.append(*iso);
    }
  };
  text(m.forum, row.forum);
  text(m.section, row.section);
  text(m.subject, row.subject);
  text(m.fromName, row.fromName);
  text(m.fromAddress, row.fromId);
  stamp(m.created, row.created);
  stamp(m.received, row.received);
  if (options_.storesTexts && m.textsRead) {
    body_.clear();
    joinTexts(m, body_);
    text(body_, row.body);
  } else {
    row.body.present = false;
  }
  if (m.messageId) row.messageId = *m.messageId;
  if (m.parentId) row.parentId = *m.parentId;
  if (m.threadId) row.threadId = *m.threadId;
  if (m.replyCount) row.replyCount = *m.replyCount;
  for (const RecipientRecord& r : m.recipients) {
    Chunk::Recipient to;
    to.kind = r.kind;
    text(r.name, to.name);
    text(r.address, to.address);
    c.recipients.push_back(to);
  }
  for (const ItemRecord& item : m.items) {
    Chunk::Item it;
    it.itemType = item.itemType;
    it.size = item.size;
    text(item.typeName, it.typeName);
    text(item.subject, it.subject);
    text(item.fileName, it.fileName);
    text(item.pathName, it.pathName);
    c.items.push_back(it);
  }
  row.recipientsEnd = c.recipients.size();
  row.itemsEnd = c.items.size();
  c.messages.push_back(row);
  if (c.text.size() >= kChunkBytes) {
    // A big file: what it has so far goes to the writer now, so that the
    // memory it takes stays bounded.
    const std::string path = c.path;
    handOver(false);
    current_ = std::make_unique<Chunk>();
    current_->first = false;
    current_->path = path;
  }
  return true;
}

void SqliteSink::endFile(const FileRecord& file, FileStatus status) {
  if (!inFile_) return;
  inFile_ = false;
  Chunk& c = *current_;
  c.status = status;
  // The texts of findings are ASCII, made by the program, not cabinet text.
  if (const Findings* findings = file.findings; findings != nullptr) {
    if (findings->damaged()) c.damage = findings->damageSummary();
    c.findings = findings->list();
  }
  handOver(true);
}

void SqliteSink::handOver(bool last) {
  std::unique_ptr<Chunk> chunk = std::move(current_);
  chunk->last = last;
  // A whole file stays in memory until its commit: it keeps no more room
  // than its rows take.
  if (chunk->first && last) {
    chunk->text.shrink_to_fit();
    chunk->messages.shrink_to_fit();
    chunk->recipients.shrink_to_fit();
    chunk->items.shrink_to_fit();
  }
  if (!writer_.joinable()) {
    take(std::move(chunk));
    return;
  }
  const std::size_t weight = chunk->weight();
  std::unique_lock<std::mutex> lock(mutex_);
  // While it waits for room, the run tells what the writer waits for. The
  // writer wakes it once half the room is free again, not for every file
  // it takes: with many small files, waking each other for each of them
  // costs either thread more than the file.
  const auto roomy = [&] { return queuedBytes_ < kQueueBytes || queue_.empty(); };
  const bool waited = !roomy();
  if (waited) {
    runWaiting_ = true;
    while (!room_.wait_for(lock, std::chrono::milliseconds(100), roomy)) {
      if (waitingNoticed_ && !toldWaiting_) {
        lock.unlock();
        tellWaiting();
        lock.lock();
      }
    }
    runWaiting_ = false;
  }
  if (waitingNoticed_ && !toldWaiting_) {
    lock.unlock();
    tellWaiting();
    lock.lock();
  }
  queuedBytes_ += weight;
  queue_.push_back(std::move(chunk));
  // A writer that waits for work is woken once some has come together, or
  // for a file that the run waited for room for.
  if (writerWaiting_ && (queuedBytes_ >= kQueueBytes / 4 || queue_.size() >= kWakeChunks || waited))
    work_.notify_one();
}

void SqliteSink::startWriter() {
  stopping_ = false;
  writerWaiting_ = runWaiting_ = false;
  try {
    writer_ = std::thread([this] { writerLoop(); });
  } catch (const std::system_error&) {
    // No thread to be had: the run's own thread writes.
  }
}

void SqliteSink::stopWriter() {
  if (!writer_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  writer_.join();
}

void SqliteSink::writerLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (queue_.empty() && !stopping_) {
      writerWaiting_ = true;
      work_.wait(lock, [&] { return !queue_.empty() || stopping_; });
      writerWaiting_ = false;
    }
    if (queue_.empty()) return;
    std::unique_ptr<Chunk> chunk = std::move(queue_.front());
    queue_.pop_front();
    queuedBytes_ -= chunk->weight();
    if (runWaiting_ && (queuedBytes_ <= kQueueBytes / 2 || queue_.empty())) room_.notify_one();
    lock.unlock();
    take(std::move(chunk));
    lock.lock();
  }
}

void SqliteSink::take(std::shared_ptr<Chunk> chunk) {
  Chunk& c = *chunk;
  if (!ok_) {
    // After a failure nothing more is written.
    if (c.first && !c.touchOnly) notStored(c.path);
    return;
  }
  const bool whole = c.first && c.last;
  if (c.first && !whole && !commit()) {
    // A big file goes in a transaction of its own.
    notStored(c.path);
    return;
  }
  if (!inTransaction_) {
    // The write lock is taken at the start of a transaction, where waiting
    // for another writer is possible; a transaction that started as a
    // reader could only fail later.
    if (!exec("BEGIN IMMEDIATE")) {
      if (c.first && !c.touchOnly) notStored(c.path);
      return;
    }
    inTransaction_ = true;
  }
  if (c.touchOnly) {
    if (!touch(c)) failBatch("");
    return;
  }
  if (whole) {
    if (!writeWhole(c)) {
      failBatch(c.path);
      return;
    }
    handToIndexer(chunk);
    pendingBytes_ += c.text.size();
    pendingRowBytes_ += c.weight() - c.text.size();
    batch_.push_back(std::move(chunk));
  } else {
    if (c.first) bigFile_ = c.path;
    if (bigFile_.empty()) return;
    if ((c.first && !writeStart(c)) || !writeRows(c) || (c.last && !writeEnd(c))) {
      failBatch(bigFile_);
      return;
    }
    handToIndexer(chunk);
    if (!c.last) return;
  }
  // A file's rows always commit together; files are grouped into one
  // commit until some megabytes have come together.
  if (!whole || pendingBytes_ >= kCommitBytes || pendingRowBytes_ >= kCommitRowBytes ||
      batch_.size() >= kCommitFiles) {
    const bool good = commit();
    bigFile_.clear();
    // A moment without the lock, in which another writer that waits for it
    // can take its turn (a first import keeps it to its end).
    if (good && !firstImport_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool SqliteSink::writeWhole(const Chunk& c) { return writeStart(c) && writeRows(c) && writeEnd(c); }

bool SqliteSink::touch(const Chunk& c) {
  Statement& st = sql_.touchFile;
  bindPath(st, 1, c.path);
  st.bind(2, static_cast<std::int64_t>(c.facts.size));
  bindOptionalText(st, 3, c.facts.modified);
  st.bind(4, c.facts.modifiedNs).bind(5, c.touchId);
  return run(st);
}

// Before the rows of a file go, its first copy takes them over, and becomes
// the file that the other copies are copies of.
bool SqliteSink::handDownRows(std::int64_t file) {
  Statement& find = sql_.findHeir;
  find.bind(1, file);
  std::optional<std::int64_t> heir;
  if (find.step() == SQLITE_ROW) heir = find.columnInt64(0);
  find.reset();
  if (!heir) return true;
  return run(sql_.moveMessages.bind(1, *heir).bind(2, file)) &&
         run(sql_.moveFindings.bind(1, *heir).bind(2, file)) &&
         run(sql_.makeOriginal.bind(1, *heir)) &&
         run(sql_.repointCopies.bind(1, *heir).bind(2, file));
}

bool SqliteSink::writeStart(const Chunk& c) {
  position_ = 0;
  isCopy_ = false;
  std::optional<std::int64_t> known;
  int knownStatus = STATUS_OK;
  for (Statement* find : {&sql_.findFile, &sql_.findLegacyFile}) {
    if (find == &sql_.findLegacyFile) {
      if (!legacyRows_) break;
      bindPath(*find, 1, c.path);
    } else {
      bindPath(*find, 1, c.facts.canonicalPath);
    }
    if (find->step() == SQLITE_ROW) {
      known = find->columnInt64(0);
      knownStatus = find->columnInt(1);
    }
    find->reset();
    if (known) break;
  }
  if (known) {
    // The rows of an earlier run of the same file leave the search index
    // through the delete trigger, which needs them indexed: those of an
    // earlier commit are; those of this one (the same file named twice)
    // are indexed first.
    if (filesInBatch_.count(*known) != 0 && !indexPending()) return false;
    if (!c.facts.exists && knownStatus != STATUS_NOT_FOUND) ++pendingVanished_;
    if (ok_ && !firstImport_ && !reindexing_ &&
        messagesDeleted_ * 2 * static_cast<std::int64_t>(indexParts_) > messagesAtOpen_ &&
        messagesAtOpen_ > 0 && !startReindexing())
      return false;
    if (!handDownRows(*known) || !run(sql_.deleteMessages.bind(1, *known))) return false;
    messagesDeleted_ += db_.changes();
    if (db_.changes() > 0) {
      replaced_ = true;
      // The index being built holds those rows: it cannot forget them.
      rebuildIndex_ = true;
    }
    // A file's findings are those of its last reading only.
    if (!run(sql_.deleteFindings.bind(1, *known))) return false;
  }
  // A file with the bytes of a stored one is only noted as its copy.
  std::optional<std::int64_t> copyOf;
  if (c.digest && !c.kind.empty()) {
    Statement& find = sql_.findCopied;
    find.bindText(1, *c.digest, Statement::Bytes::Kept).bindText(2, writtenBy_, Statement::Bytes::Kept);
    if (known) find.bind(3, *known);
    if (find.step() == SQLITE_ROW) copyOf = find.columnInt64(0);
    find.reset();
  }
  Statement& st = known ? sql_.updateFile : sql_.insertFile;
  bindPath(st, 1, c.path);
  bindPath(st, 2, c.facts.canonicalPath);
  if (c.kind.empty()) {
    st.bindNull(3);
  } else {
    st.bindText(3, c.kind, Statement::Bytes::Kept);
  }
  if (c.facts.exists) {
    st.bind(4, static_cast<std::int64_t>(c.facts.size));
    bindOptionalText(st, 5, c.facts.modified);
    st.bind(6, c.facts.modifiedNs);
  }
  bindOptionalText(st, 7, c.digest);
  // A file written in parts gets its status when its last part is written.
  if (c.last) {
    st.bind(8, c.status).bindText(9, fileStatusMessage(c.status), Statement::Bytes::Kept);
    st.bindText(10, writtenBy_, Statement::Bytes::Kept);
    bindOptionalText(st, 11, c.damage);
  } else {
    st.bind(8, 0).bindText(9, "");
  }
  if (copyOf) st.bind(12, *copyOf);
  if (known) st.bind(13, *known);
  if (!run(st)) return false;
  fileId_ = known ? *known : db_.lastInsertRowid();
  filesInBatch_.insert(fileId_);
  ++pendingFiles_;
  if (copyOf) {
    isCopy_ = true;
    ++pendingCopies_;
  }
  return true;
}

bool SqliteSink::writeRows(const Chunk& c) {
  if (isCopy_) return true;
  std::size_t recipient = 0, item = 0;
  for (const Chunk::Message& m : c.messages) {
    Statement& st = sql_.insertMessage;
    st.bind(1, fileId_).bind(2, ++position_);
    bindSpan(st, 3, c, m.forum);
    bindSpan(st, 4, c, m.section);
    bindOptional(st, 5, m.messageId);
    bindOptional(st, 6, m.parentId);
    bindSpan(st, 7, c, m.subject);
    bindSpan(st, 8, c, m.fromName);
    bindSpan(st, 9, c, m.fromId);
    bindSpan(st, 10, c, m.created);
    bindSpan(st, 11, c, m.received);
    bindOptional(st, 12, m.replyCount);
    bindSpan(st, 13, c, m.body);
    bindOptional(st, 14, m.threadId);
    if (!run(st)) return false;
    const std::int64_t messageRow = db_.lastInsertRowid();
    if (firstImport_) {
      if (!rebuildIndex_) {
        const auto column = [&](const Chunk::Span& span) {
          return span.present ? c.view(span) : std::string_view();
        };
        indexEntries_.push_back({messageRow, column(m.subject), column(m.fromName), column(m.body)});
      }
    } else if (!reindexing_ && firstUnindexed_ == 0) {
      firstUnindexed_ = messageRow;
    }
    for (std::int64_t pos = 1; recipient < m.recipientsEnd; ++recipient, ++pos) {
      const Chunk::Recipient& r = c.recipients[recipient];
      Statement& row = sql_.insertRecipient;
      row.bind(1, messageRow).bind(2, pos).bindText(3, recipientKindName(r.kind), Statement::Bytes::Kept);
      bindSpan(row, 4, c, r.name);
      bindSpan(row, 5, c, r.address);
      if (!run(row)) return false;
    }
    for (std::int64_t pos = 1; item < m.itemsEnd; ++item, ++pos) {
      const Chunk::Item& it = c.items[item];
      Statement& row = sql_.insertItem;
      row.bind(1, messageRow).bind(2, pos).bind(3, it.itemType);
      bindSpan(row, 4, c, it.typeName);
      bindSpan(row, 5, c, it.subject);
      bindSpan(row, 6, c, it.fileName);
      bindSpan(row, 7, c, it.pathName);
      if (!run(row.bind(8, it.size))) return false;
    }
    ++pendingMessages_;
  }
  return true;
}

bool SqliteSink::writeEnd(const Chunk& c) {
  if (!c.first) {
    Statement& st = sql_.endFile;
    st.bind(1, c.status).bindText(2, fileStatusMessage(c.status), Statement::Bytes::Kept);
    st.bindText(3, writtenBy_, Statement::Bytes::Kept);
    bindOptionalText(st, 4, c.damage);
    if (!run(st.bind(5, fileId_))) return false;
  }
  if (isCopy_) return true;
  for (const Finding& f : c.findings) {
    Statement& st = sql_.insertFinding;
    st.bind(1, fileId_);
    // The file's own headers belong to no message, and most findings to no
    // item: NULL then.
    if (f.message != 0) st.bind(2, f.message);
    if (f.item != 0) st.bind(3, f.item);
    st.bind(4, static_cast<std::int64_t>(f.offset))
        .bindText(5, findingKindName(f.kind), Statement::Bytes::Kept)
        .bindText(6, severityName(f.severity), Statement::Bytes::Kept)
        .bindText(7, f.text, Statement::Bytes::Kept);
    if (!run(st)) return false;
  }
  return true;
}

// The database could not take a row (a full disk, say). A file goes in whole
// or not at all: the transaction is rolled back, the whole files before the
// failing one are written again and committed if the database still can,
// and nothing more is written; the run ends with the output error.
void SqliteSink::failBatch(const std::string& failing) {
  ok_ = false;
  if (error_.empty()) {
    error_ = db_.errorMessage();
    lockFailure_ = lockedOut();
  }
  if (db_.inTransaction()) db_.execQuietly("ROLLBACK");
  inTransaction_ = false;
  firstUnindexed_ = 0;
  // Rows that the index being built holds are gone, and their ids may be
  // given to others.
  rebuildIndex_ = true;
  dropIndexEntries();
  pendingBytes_ = 0;
  pendingRowBytes_ = 0;
  pendingFiles_ = pendingMessages_ = pendingCopies_ = pendingVanished_ = 0;
  filesInBatch_.clear();
  std::vector<std::shared_ptr<Chunk>> before = std::move(batch_);
  batch_.clear();
  if (!bigFile_.empty()) {
    if (bigFile_ != failing) notStored(bigFile_);
    bigFile_.clear();
  }
  if (!before.empty()) {
    bool good = exec("BEGIN IMMEDIATE");
    inTransaction_ = good;
    for (const auto& file : before) good = good && writeWhole(*file);
    batch_ = std::move(before);
    if (good) {
      commit();
    } else {
      if (db_.inTransaction()) db_.execQuietly("ROLLBACK");
      inTransaction_ = false;
      for (const auto& file : batch_) notStored(file->path);
      batch_.clear();
    }
  }
  if (!failing.empty()) notStored(failing);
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
  pendingRowBytes_ = 0;
  // A failed statement may have made SQLite roll the transaction back
  // already; then nothing of it is stored.
  bool good = db_.inTransaction();
  if (!good) noteError(db_.errorMessage());
  good = good && indexPending() && exec("COMMIT");
  firstUnindexed_ = 0;
  if (good) {
    files_ += pendingFiles_;
    messages_ += pendingMessages_;
    copies_ += pendingCopies_;
    vanished_ += pendingVanished_;
  } else {
    if (db_.inTransaction()) db_.execQuietly("ROLLBACK");
    rebuildIndex_ = true;
    for (const auto& file : batch_) notStored(file->path);
    if (!bigFile_.empty()) notStored(bigFile_);
  }
  batch_.clear();
  filesInBatch_.clear();
  pendingFiles_ = pendingMessages_ = pendingCopies_ = pendingVanished_ = 0;
  return good;
}

// The messages of many small files go to the index together: handing over
// each file's alone would wake a thread of the index for every file.
void SqliteSink::handToIndexer(const std::shared_ptr<Chunk>& chunk) {
  if (rebuildIndex_) {
    dropIndexEntries();
    return;
  }
  if (chunk && indexEntries_.size() > entriesKept_) {
    indexKeepers_.push_back(chunk);
    indexBytes_ += chunk->text.size();
    entriesKept_ = indexEntries_.size();
  }
  if (indexEntries_.empty() ||
      (chunk && indexBytes_ < kIndexBatchBytes && indexEntries_.size() < kIndexBatchEntries))
    return;
  indexer_.add(std::make_shared<std::vector<std::shared_ptr<Chunk>>>(std::move(indexKeepers_)),
               std::move(indexEntries_));
  dropIndexEntries();
}

void SqliteSink::dropIndexEntries() {
  indexEntries_.clear();
  indexKeepers_.clear();
  indexBytes_ = 0;
  entriesKept_ = 0;
}

// The end of a first import: the search index built beside it goes into the
// database (or, when rows it held were replaced or rolled back, the index
// is built from the stored rows), the schema version says that the
// database is complete, and it is shared again with the write-ahead log.
bool SqliteSink::finishFirstImport() {
  firstImport_ = false;
  handToIndexer(nullptr);
  const bool built = indexer_.finish() && !rebuildIndex_;
  std::string reason;
  bool good = exec("BEGIN IMMEDIATE");
  // An index that cannot be copied (its parts cannot be joined, say) is
  // built from the rows instead: that writes it anew, whatever the copy left.
  if (good && !(built && indexer_.copyInto(db_, reason))) good = indexStoredRows();
  // The builder's database and its cache go before the late indexes are
  // sorted; the sort takes as much memory as the page cache is given, so
  // the cache is made smaller for it (a sort runs on in temporary files).
  indexer_.close();
  good = good && exec(kEndCacheSql);
  const std::string complete = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
  good = good && schemaStep(createIndexTriggers) && schemaStep(createLateIndexes) &&
         exec(complete.c_str()) && exec("COMMIT");
  indexer_.close();
  if (!good) {
    if (db_.inTransaction()) db_.execQuietly("ROLLBACK");
    return false;
  }
  // The lock goes with the next access in the normal mode.
  exec("PRAGMA locking_mode = NORMAL");
  queryValue(db_, "SELECT count(*) FROM sqlite_master", 0);
  return switchToWal() && exec("PRAGMA synchronous = NORMAL");
}

// The write-ahead log needs the database to itself for a moment: another
// program that reads it just then (one that waited for this run's lock,
// say) makes SQLite refuse at once, without waiting. The switch is tried
// again, with short naps, for as long as a lock is waited for.
bool SqliteSink::switchToWal() {
  const std::int64_t start = monotonicMs();
  std::string reason;
  for (;;) {
    if (db_.exec("PRAGMA journal_mode = WAL", reason)) return true;
    const int code = db_.lastExecFailure();
    if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) ||
        monotonicMs() - start >= options_.busyTimeoutMs) {
      noteError(reason.c_str());
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Most of the messages that the database held are gone: taking each of the
// rest out of the search index (which tokenizes its old text again) and
// putting each new one in costs more than building the index once from the
// rows at the end. The index is emptied and its triggers go, in a commit of
// their own, after which the schema version says that the index is to be
// built: a run stopped meanwhile leaves whole rows, whose index the next run
// builds.
bool SqliteSink::startReindexing() {
  if (!commit() || !exec("BEGIN IMMEDIATE")) return false;
  inTransaction_ = true;
  const std::string version = "PRAGMA user_version = " + std::to_string(kReindexVersion);
  if (!schemaStep(dropIndexTriggers) ||
      !exec("INSERT INTO messages_fts(messages_fts) VALUES ('delete-all')") ||
      !exec(version.c_str()) || !commit())
    return false;
  reindexing_ = true;
  if (!exec("BEGIN IMMEDIATE")) return false;
  inTransaction_ = true;
  return true;
}

// The search index built anew from the stored rows, inside the open
// transaction. The rows are read in the order of their ids and tokenized by
// the parts of a builder of the index, on threads of their own, rather than
// one by one on this thread by SQLite's own 'rebuild' (which stays the way
// when no builder can be had, or its index cannot be copied).
bool SqliteSink::indexStoredRows() {
  SearchIndexBuilder builder(indexParts_);
  bool built = builder.start();
  Statement rows = built ? db_.prepare("SELECT id, subject, from_name, body FROM messages ORDER BY id")
                         : Statement();
  if (rows) {
    // The texts of a batch are copied into one buffer, which the entries
    // point into once it is complete.
    struct Place {
      std::int64_t id;
      std::size_t at[3], size[3];
      bool present[3];
    };
    std::string text;
    std::vector<Place> places;
    const auto handOver = [&] {
      auto keeper = std::make_shared<std::string>(std::move(text));
      std::vector<SearchIndexBuilder::Entry> entries;
      entries.reserve(places.size());
      const auto view = [&](const Place& p, int k) {
        return p.present[k] ? std::string_view(keeper->data() + p.at[k], p.size[k])
                            : std::string_view();
      };
      for (const Place& p : places) entries.push_back({p.id, view(p, 0), view(p, 1), view(p, 2)});
      builder.add(keeper, std::move(entries));
      text = std::string();
      places.clear();
    };
    int rc;
    while ((rc = rows.step()) == SQLITE_ROW) {
      Place p{rows.columnInt64(0), {}, {}, {}};
      for (int k = 0; k < 3; ++k) {
        const char* column = rows.columnText(k + 1);
        p.present[k] = column != nullptr;
        p.at[k] = text.size();
        if (column != nullptr) text.append(column, rows.columnBytes(k + 1));
        p.size[k] = text.size() - p.at[k];
      }
      places.push_back(p);
      if (text.size() >= kIndexBatchBytes || places.size() >= kIndexBatchEntries) handOver();
    }
    if (!places.empty()) handOver();
    built = rc == SQLITE_DONE;
  }
  rows = Statement();
  std::string reason;
  if (built && builder.finish() && builder.copyInto(db_, reason)) return true;
  return exec("INSERT INTO messages_fts(messages_fts) VALUES ('rebuild')");
}

// The search index built from the stored rows, with its triggers, in one
// transaction that also marks the database whole again.
bool SqliteSink::buildIndexAgain() {
  const std::string complete = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
  if (exec("BEGIN IMMEDIATE") && indexStoredRows() &&
      schemaStep(createIndexTriggers) && exec(complete.c_str()) && exec("COMMIT"))
    return true;
  if (db_.inTransaction()) db_.execQuietly("ROLLBACK");
  return false;
}

// Replacing rows leaves their old entries in the search index until its
// segments are merged: the index would grow with every run. One that
// replaced rows merges the whole index into one segment at its end, and
// gives the pages that are free now back to the file system.
bool SqliteSink::tidyIndex() {
  if (!exec("BEGIN IMMEDIATE")) return false;
  if (exec("INSERT INTO messages_fts(messages_fts) VALUES ('optimize')") && exec("COMMIT")) {
    db_.execQuietly("PRAGMA incremental_vacuum");
    return true;
  }
  if (db_.inTransaction()) db_.execQuietly("ROLLBACK");
  return false;
}

void SqliteSink::heldFilesIn(const std::string& canonicalFolder, const HeldFile& each) {
  heldFiles(canonicalFolder, false, each);
}

void SqliteSink::heldFilesBelow(const std::string& canonicalFolder, const HeldFile& each) {
  heldFiles(canonicalFolder, true, each);
}

void SqliteSink::heldFiles(const std::string& canonicalFolder, bool below, const HeldFile& each) {
  if (!reader_.isOpen() || canonicalFolder.empty()) return;
  // The resolved paths of the folder's files lie between "folder/" and
  // "folder0" ('0' follows '/'; on Windows ']' follows '\'), with those of
  // the folders below it, which are passed over unless asked for. Text and
  // BLOB paths are looked for apart, as each sorts apart.
  std::string low = canonicalFolder;
  if (!isPathSeparator(low.back())) low.push_back(preferredSeparator());
  std::string high = low;
  high.back() = static_cast<char>(high.back() + 1);
  Statement& st = lookups_.filesInFolder;
  for (bool asBlob : {false, true}) {
    if (asBlob) {
      st.bindBlob(1, low, Statement::Bytes::Kept).bindBlob(2, high, Statement::Bytes::Kept);
    } else {
      st.bindText(1, low, Statement::Bytes::Kept).bindText(2, high, Statement::Bytes::Kept);
    }
    while (st.step() == SQLITE_ROW) {
      const std::string_view bytes = st.columnBlob(0);
      if (bytes.size() <= low.size()) continue;
      const std::string_view name = bytes.substr(low.size());
      if (!below && std::any_of(name.begin(), name.end(), [](char c) { return isPathSeparator(c); }))
        continue;
      each(name);
    }
    st.reset();
  }
}

ExportEnd SqliteSink::finish() {
  ExportEnd end;
  if (!commitRun()) {
    end.whole = false;
    for (const std::string& path : notStored_) end.notes += "Not stored: " + path + "\n";
    for (const std::string& path : notHandedOn_) end.notes += "Not stored: " + path + "\n";
    // Another program that held the database past the wait is no failure
    // to write: the run says so as it does when it cannot open it.
    end.failure = lockFailure_ ? "\nError: Database " + path_ + ": " + error_ + "\n"
                               : writeErrorMessage(path_, error_);
  }
  notStored_.clear();
  notHandedOn_.clear();
  end.summary = countOf(files_, "file") + " and " + countOf(messages_, "message") +
                " written to the database.\n";
  if (copies_ != 0)
    end.summary += countOf(copies_, "file") + " with the bytes of a stored file kept as " +
                   (copies_ == 1 ? "its copy" : "copies") + ", without messages of " +
                   (copies_ == 1 ? "its" : "their") + " own.\n";
  if (vanished_ != 0)
    end.summary += countOf(vanished_, "stored file") + " not found any more: " +
                   (vanished_ == 1 ? "its" : "their") + " messages are removed.\n";
  if (unchanged_ != 0)
    end.summary += countOf(unchanged_, "unchanged file") +
                   (options_.refresh ? " left as stored (the same bytes as stored).\n"
                                     : " left as stored (--refresh stores them again).\n");
  close();
  return end;
}

bool SqliteSink::commitRun() {
  if (!db_.isOpen()) return false;
  if (current_) {
    // A file that was begun but never ended is not stored.
    ok_ = false;
    if (error_.empty()) error_ = "the file was not read to its end";
    if (current_->first) notStored(current_->path);
    current_.reset();
    inFile_ = false;
  }
  stopWriter();
  if (waitingNoticed_) tellWaiting();
  if (!bigFile_.empty()) failBatch("");
  commit();
  if (firstImport_) {
    // The index was just built whole from what the run stored: there is
    // nothing to merge. (Nor may this connection use it again: it wrote
    // the index's tables itself, and SQLite's full-text module may keep
    // what it read of them before.)
    finishFirstImport();
    replaced_ = false;
  }
  if (reindexing_) {
    // Built once from the rows, the index needs no merging of its own.
    reindexing_ = false;
    if (buildIndexAgain()) {
      replaced_ = false;
      db_.execQuietly("PRAGMA incremental_vacuum");
    }
  }
  if (ok_ && replaced_) {
    replaced_ = false;
    tidyIndex();
  }
  return ok_;
}

}  // namespace fileclerk
