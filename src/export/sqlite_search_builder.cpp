// Building the search index of a first import on a thread of its own.
#include "export/sqlite_search_builder.h"

#include <system_error>
#include <utility>

namespace fileclerk {

namespace {

// How much text may wait for the thread before the writer waits for it.
constexpr std::size_t kQueueBytes = 1u << 20;

// The index is declared as the database's own (same columns, tokenizer and
// detail), without content of its own: only the index tables are copied,
// and the database's index reads its texts from the messages table.
//
// Merging the segments that the index writes as it fills is a good part of
// the thread's work: it merges them when 16 of a size have come together
// rather than 4, which leaves a few more segments for a search to read (the
// setting is the builder's own and is not copied).
constexpr const char* kIndexSql =
    "PRAGMA journal_mode = OFF;"
    "PRAGMA synchronous = OFF;"
    "PRAGMA cache_size = -1024;"
    "CREATE VIRTUAL TABLE messages_fts USING fts5(subject, from_name, body, content='');"
    "INSERT INTO messages_fts(messages_fts, rank) VALUES ('automerge', 16);"
    "BEGIN;";

void bindColumn(Statement& st, int index, std::string_view text) {
  if (text.data() == nullptr) {
    st.bindNull(index);
  } else {
    st.bindText(index, text, Statement::Bytes::Kept);
  }
}

}  // namespace

SearchIndexBuilder::~SearchIndexBuilder() { close(); }

void SearchIndexBuilder::close() {
  finish();
  insert_ = Statement();
  db_.close();
  queue_.clear();
  queuedBytes_ = 0;
}

bool SearchIndexBuilder::start() {
  close();
  stopping_ = false;
  good_ = true;
  // An empty name gives a private database in a temporary file, which
  // SQLite removes when it is closed.
  std::string reason;
  if (!db_.open("", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX) ||
      !db_.exec(kIndexSql, reason)) {
    db_.close();
    return false;
  }
  insert_ = db_.prepare("INSERT INTO messages_fts(rowid, subject, from_name, body) "
                        "VALUES (?1, ?2, ?3, ?4)",
                        SQLITE_PREPARE_PERSISTENT);
  if (!insert_) {
    db_.close();
    return false;
  }
  try {
    thread_ = std::thread([this] { loop(); });
  } catch (const std::system_error&) {
    insert_ = Statement();
    db_.close();
    return false;
  }
  return true;
}

void SearchIndexBuilder::add(std::shared_ptr<const void> keeper, std::vector<Entry> entries) {
  if (!thread_.joinable() || entries.empty()) return;
  Work work{std::move(keeper), std::move(entries), 0};
  for (const Entry& e : work.entries)
    work.weight += sizeof(Entry) + e.subject.size() + e.fromName.size() + e.body.size();
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return queuedBytes_ < kQueueBytes || queue_.empty(); });
  queuedBytes_ += work.weight;
  queue_.push_back(std::move(work));
  changed_.notify_all();
}

void SearchIndexBuilder::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !queue_.empty() || stopping_; });
    if (queue_.empty()) return;
    Work work = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    const bool indexed = good_ && index(work);
    const std::size_t weight = work.weight;
    work = Work();  // the bytes go before the room is given back
    lock.lock();
    good_ = good_ && indexed;
    queuedBytes_ -= weight;
    changed_.notify_all();
  }
}

bool SearchIndexBuilder::index(const Work& work) {
  for (const Entry& e : work.entries) {
    insert_.bind(1, e.id);
    bindColumn(insert_, 2, e.subject);
    bindColumn(insert_, 3, e.fromName);
    bindColumn(insert_, 4, e.body);
    const int rc = insert_.step();
    insert_.reset();
    if (rc != SQLITE_DONE) return false;
  }
  return true;
}

bool SearchIndexBuilder::finish() {
  if (!thread_.joinable()) return false;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
  std::string reason;
  good_ = good_ && db_.exec("COMMIT", reason);
  insert_ = Statement();
  return good_;
}

bool SearchIndexBuilder::copyInto(Connection& db, std::string& error) {
  if (!db_.isOpen() || !good_) {
    error = "the search index was not built";
    return false;
  }
  // The data table holds the index's segments and its structure, the idx
  // table the first term of each page, the docsize table the sizes of each
  // message's columns.
  struct Table {
    const char* clear;
    const char* read;
    const char* write;
    int columns;
  };
  static constexpr Table kTables[] = {
      {"DELETE FROM messages_fts_data", "SELECT id, block FROM messages_fts_data",
       "INSERT INTO messages_fts_data(id, block) VALUES (?1, ?2)", 2},
      {"DELETE FROM messages_fts_idx", "SELECT segid, term, pgno FROM messages_fts_idx",
       "INSERT INTO messages_fts_idx(segid, term, pgno) VALUES (?1, ?2, ?3)", 3},
      {"DELETE FROM messages_fts_docsize", "SELECT id, sz FROM messages_fts_docsize",
       "INSERT INTO messages_fts_docsize(id, sz) VALUES (?1, ?2)", 2},
  };
  for (const Table& table : kTables) {
    if (!db.exec(table.clear, error)) return false;
    Statement read = db_.prepare(table.read);
    Statement write = db.prepare(table.write);
    if (!read || !write) {
      error = !read ? db_.errorMessage() : db.errorMessage();
      return false;
    }
    int rc;
    while ((rc = read.step()) == SQLITE_ROW) {
      for (int column = 0; column < table.columns; ++column) {
        switch (read.columnType(column)) {
          case SQLITE_INTEGER:
            write.bind(column + 1, read.columnInt64(column));
            break;
          case SQLITE_NULL:
            write.bindNull(column + 1);
            break;
          case SQLITE_TEXT:
            write.bindText(column + 1, read.columnText(column), Statement::Bytes::Kept);
            break;
          default: {
            // An empty BLOB (the first term of a segment) stays an empty
            // BLOB, not a NULL.
            const std::string_view bytes = read.columnBlob(column);
            write.bindBlob(column + 1, bytes.data() != nullptr ? bytes : std::string_view("", 0),
                           Statement::Bytes::Kept);
            break;
          }
        }
      }
      const int written = write.step();
      write.reset();
      if (written != SQLITE_DONE) {
        error = db.errorMessage();
        return false;
      }
    }
    if (rc != SQLITE_DONE) {
      error = db_.errorMessage();
      return false;
    }
  }
  return true;
}

}  // namespace fileclerk
