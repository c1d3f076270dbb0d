// The SQLite connection wrapper.
#include "export/sqlite_db.h"

namespace fileclerk {

bool Connection::open(const std::string& path, int flags) {
  // Reopening first releases the handle held before, which sqlite3_open_v2 would otherwise
  // overwrite and leak.
  close();
  return sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) == SQLITE_OK;
}

void Connection::close() {
  if (db_ != nullptr) sqlite3_close(db_);
  db_ = nullptr;
  lastExecFailure_ = 0;
}

bool Connection::exec(const char* sql, std::string& error) {
  if (db_ == nullptr) return false;
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  // For example, 778 (SQLITE_IOERR_WRITE) is kept as 10 (SQLITE_IOERR).
  lastExecFailure_ = sqlite3_errcode(db_) & 0xFF;
  // Copied into error before the free below releases SQLite's buffer.
  error = message != nullptr ? message : sqlite3_errmsg(db_);
  sqlite3_free(message);
  return false;
}

Statement Connection::prepare(const char* sql, unsigned int flags) {
  sqlite3_stmt* st = nullptr;
  // Only the first statement in sql is compiled; the null tail pointer drops the rest unreported.
  if (sqlite3_prepare_v3(db_, sql, -1, flags, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return Statement();
  }
  return Statement(st);
}

}  // namespace fileclerk
