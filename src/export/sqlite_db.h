// Owning wrappers of an SQLite connection and of its prepared statements:
// each handle is released exactly once, by its owner's destructor.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace fileclerk {

/// A prepared statement, finalized when it goes. Movable, not copyable; an
/// empty one (default made, or moved from) holds no statement. The bind
/// calls return the statement, so that a row is bound in one expression.
class Statement {
 public:
  /// How long SQLite may rely on the bytes of a bound text or BLOB: Kept
  /// when they stay put until the statement is reset, else Copied.
  enum class Bytes { Kept, Copied };

  Statement() = default;
  explicit Statement(sqlite3_stmt* st) : st_(st) {}
  ~Statement() { sqlite3_finalize(st_); }
  Statement(Statement&& other) noexcept : st_(std::exchange(other.st_, nullptr)) {}
  Statement& operator=(Statement&& other) noexcept {
    if (this != &other) {
      sqlite3_finalize(st_);
      st_ = std::exchange(other.st_, nullptr);
    }
    return *this;
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  explicit operator bool() const { return st_ != nullptr; }

  Statement& bind(int index, std::int64_t value) {
    sqlite3_bind_int64(st_, index, value);
    return *this;
  }
  Statement& bindNull(int index) {
    sqlite3_bind_null(st_, index);
    return *this;
  }
  Statement& bindText(int index, std::string_view text, Bytes bytes = Bytes::Copied) {
    sqlite3_bind_text(st_, index, text.data(), static_cast<int>(text.size()), lifetime(bytes));
    return *this;
  }
  Statement& bindBlob(int index, std::string_view data, Bytes bytes = Bytes::Copied) {
    sqlite3_bind_blob(st_, index, data.data(), static_cast<int>(data.size()), lifetime(bytes));
    return *this;
  }

  /// Runs the statement to its next row: SQLITE_ROW, SQLITE_DONE or an
  /// error code.
  int step() { return sqlite3_step(st_); }
  /// Makes the statement ready to run again, with no values bound.
  void reset() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }

  /// The columns of the current row, from 0.
  std::int64_t columnInt64(int column) const { return sqlite3_column_int64(st_, column); }
  int columnInt(int column) const { return sqlite3_column_int(st_, column); }
  int columnType(int column) const { return sqlite3_column_type(st_, column); }
  /// The column as text; nullptr for NULL.
  const char* columnText(int column) const {
    return reinterpret_cast<const char*>(sqlite3_column_text(st_, column));
  }
  /// The bytes of the column as text, after columnText.
  std::size_t columnBytes(int column) const {
    return static_cast<std::size_t>(sqlite3_column_bytes(st_, column));
  }
  /// The column's bytes as a BLOB; nullptr for NULL and for no bytes.
  std::string_view columnBlob(int column) const {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(st_, column));
    if (data == nullptr) return {};
    return {data, static_cast<std::size_t>(sqlite3_column_bytes(st_, column))};
  }

 private:
  static sqlite3_destructor_type lifetime(Bytes bytes) {
    return bytes == Bytes::Kept ? SQLITE_STATIC : SQLITE_TRANSIENT;
  }

  sqlite3_stmt* st_ = nullptr;
};

/// A connection to one database file, closed when it goes. The statements
/// prepared on it must be gone before it is closed.
class Connection {
 public:
  Connection() = default;
  ~Connection() { close(); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  /// Opens the file at path with SQLite's open flags. False when it cannot
  /// be opened; errorMessage() says why while the connection is kept (a
  /// failed open may still leave one), and the connection is then still to
  /// be closed.
  bool open(const std::string& path, int flags);
  void close();
  bool isOpen() const { return db_ != nullptr; }
  sqlite3* handle() const { return db_; }

  /// Runs one or more statements of SQL. On failure, error holds SQLite's
  /// reason.
  bool exec(const char* sql, std::string& error);
  /// Runs SQL whose failure only matters through the state it leaves (a
  /// rollback, say).
  void execQuietly(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
  /// Prepares one statement; an empty one when SQLite refuses it.
  Statement prepare(const char* sql, unsigned int flags = 0);

  /// SQLite's reason for the last failure on this connection.
  const char* errorMessage() const { return sqlite3_errmsg(db_); }
  /// Its primary result code (the extended codes with their low byte).
  int errorCode() const { return sqlite3_errcode(db_) & 0xFF; }
  /// The primary result code of the last exec() that failed since the
  /// connection was opened (0: none), which a rollback after it does not
  /// clear as it clears errorCode().
  int lastExecFailure() const { return lastExecFailure_; }
  /// Whether a transaction is open.
  bool inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }
  std::int64_t lastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }
  /// The rows changed by the last statement that changed rows.
  int changes() const { return sqlite3_changes(db_); }

 private:
  sqlite3* db_ = nullptr;
  int lastExecFailure_ = 0;
};

}  // namespace fileclerk
