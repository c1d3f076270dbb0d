// The rows of a database as text, and reading one file into a database of
// its own through the record path of a run.
#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "driver/driver.h"
#include "driver/work_buffers.h"
#include "export/sqlite_sink.h"
#include "report/output.h"
#include "support/test_support.h"

namespace fileclerk::test {

namespace {

// Quotes and backslashes are doubled and control characters escaped, so a value stays on one line
// and its end can be told from its content. Bytes from 0x80 up pass unchanged.
std::string quoted(std::string_view text) {
  std::string s = "'";
  for (const char c : text) {
    // Where char is signed, a byte such as 0xE9 would be negative, fall below 0x20 and be escaped
    // as a control character.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\'') {
      s += "''";
    } else if (c == '\\') {
      s += "\\\\";
    } else if (c == '\n') {
      s += "\\n";
    } else if (c == '\r') {
      s += "\\r";
    } else if (c == '\t') {
      s += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      std::array<char, 8> hex{};
      std::snprintf(hex.data(), hex.size(), "\\x%02X", byte);
      s += hex.data();
    } else {
      s += c;
    }
  }
  return s + "'";
}

// The table and order are pasted into the SQL as they stand, so they must be valid SQL text.
// Errors become a line of out, where a comparison of the rows shows them.
void appendRows(sqlite3* db, const char* table, const char* order, std::string& out) {
  const std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY " + order;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    out += std::string(table) + ": (error: " + sqlite3_errmsg(db) + ")\n";
    // A failed prepare leaves the statement null, so there is nothing to finalize.
    return;
  }
  int step;
  while ((step = sqlite3_step(st)) == SQLITE_ROW) {
    out += table;
    out += ":";
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      // Whether a file is a copy of another is said only where it is one.
      if (std::string_view(sqlite3_column_name(st, i)) == "copy_of" &&
          sqlite3_column_type(st, i) == SQLITE_NULL)
        continue;
      out += " ";
      out += sqlite3_column_name(st, i);
      out += "=";
      switch (sqlite3_column_type(st, i)) {
        case SQLITE_NULL:
          out += "NULL";
          break;
        case SQLITE_INTEGER:
          out += std::to_string(sqlite3_column_int64(st, i));
          break;
        case SQLITE_FLOAT:
          out += std::to_string(sqlite3_column_double(st, i));
          break;
        default: {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
          // The length is asked for after the text, so it fits the form just fetched, and it keeps
          // zero bytes inside a value that a C string would end at.
          const auto length = static_cast<std::size_t>(sqlite3_column_bytes(st, i));
          out += sqlite3_column_type(st, i) == SQLITE_BLOB ? "(blob)" : "";
          out += quoted(std::string_view(text ? text : "", text ? length : 0));
        }
      }
    }
    out += "\n";
  }
  // The last step result tells the end of the rows from an error; the message is read before
  // finalizing, while it still belongs to that step.
  if (step != SQLITE_DONE) out += std::string(table) + ": (error: " + sqlite3_errmsg(db) + ")\n";
  sqlite3_finalize(st);
}

}  // namespace

// An error gives 0, so a missing file looks like an empty one.
std::uint64_t fileSize(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<std::uint64_t>(size);
}

// Columns are joined by "|" and rows by a newline, with none after the last row. A null value
// reads NULL, just as the text "NULL" would.
std::string queryRows(const std::string& dbPath, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a connection even when opening fails, and it must be closed;
    // closing null does nothing.
    sqlite3_close(db);
    return "(cannot open)";
  }
  sqlite3_stmt* st = nullptr;
  std::string rows;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    rows = std::string("(error: ") + sqlite3_errmsg(db) + ")";
  } else {
    while (sqlite3_step(st) == SQLITE_ROW) {
      if (!rows.empty()) rows += "\n";
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        if (i > 0) rows += "|";
        const unsigned char* text = sqlite3_column_text(st, i);
        rows += text ? reinterpret_cast<const char*>(text) : "NULL";
      }
    }
  }
  // The statement goes before the connection, which sqlite3_close would otherwise refuse to close.
  // After a failed prepare it is null, which finalize accepts.
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// Each table is read in a stated order, so the text does not depend on how SQLite happens to
// return the rows.
std::string databaseRows(const std::string& dbPath) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "(cannot open " + dbPath + ")\n";
  }
  std::string out;
  appendRows(db, "files", "id", out);
  appendRows(db, "messages", "id", out);
  appendRows(db, "recipients", "message, position", out);
  appendRows(db, "items", "message, position", out);
  appendRows(db, "findings", "file_id, rowid", out);
  sqlite3_close(db);
  return out;
}

DatabaseRun runIntoDatabase(FileType kind, const std::string& path, bool withTexts) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  if (std::sscanf(kDatabaseFileTime, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &sec) != 6)
    throw std::runtime_error("bad kDatabaseFileTime");
  using namespace std::chrono;
  const sys_seconds time = sys_days{year{y} / month{static_cast<unsigned>(mo)} /
                                    day{static_cast<unsigned>(d)}} +
                           hours{h} + minutes{mi} + seconds{sec};
  std::error_code ec;
  // This changes the file at path itself, with the time taken as UTC. A failure is left in ec, and
  // the run goes on with the time the file has.
  std::filesystem::last_write_time(path, file_clock::from_sys(time), ec);

  TempDir dir;
  const std::string dbPath = dir.file("rows.db");
  DatabaseRun run;
  {
    // Stored every time, however often a test reads the same file.
    CapturedOutput captured;
    // Declared after captured, the sink is destroyed first, so the notices it points to outlive
    // it. Both are gone before databaseRows opens the same file.
    SqliteSink sink(dbPath, DatabaseOptions{withTexts, true}, &captured.notices());
    if (sink.open() != Refusal::None) throw std::runtime_error("cannot open " + dbPath);
    WorkBuffers buffers;
    // The database reads the texts untranslated, whatever the run's switches.
    run.status = recordFile(kind, path, buffers, false, sink);
    // A failed finish is noted in the rows instead of thrown, and the rows that did get stored are
    // appended below the note.
    if (!sink.finish().whole) run.rows = "(the database failed)\n";
    run.err = captured.err();
  }
  run.rows += databaseRows(dbPath);
  return run;
}

}  // namespace fileclerk::test
