// The SQLite export: every file of a run written into one database, with
// full-text search over subjects, authors and bodies. Each input file is one
// transaction; a re-run over the same files replaces their rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cabinet/types.h"

struct sqlite3;
struct sqlite3_stmt;

namespace fileclerk {

/// One recipient of a message.
struct SqlRecipient {
  std::string_view kind;  ///< "to", "cc" or "bcc"
  std::string_view name;
  std::string_view address;
};

/// One contents item of an e-mail.
struct SqlItem {
  std::uint8_t itemType = 0;
  std::string_view typeName;  ///< a literal, e.g. "Text message"
  std::string_view subject;
  std::string_view fileName;
  std::string_view pathName;
  std::uint32_t size = 0;
};

/// One message row with its recipients and items. Text values are cabinet
/// bytes (Windows-1252, untranslated); they are stored as UTF-8.
struct SqlMessage {
  std::string_view forum;
  std::string_view section;
  std::optional<std::uint32_t> messageId;
  std::optional<std::uint32_t> parentId;
  std::string_view subject;
  std::string_view fromName;
  std::string_view fromId;
  std::optional<DateStamp> created;
  std::optional<DateStamp> received;
  std::optional<int> replyCount;
  std::optional<std::string_view> body;  ///< none with /NOM: the text is not read
  std::vector<SqlRecipient> recipients;
  std::vector<SqlItem> items;
};

/// The options with which a text is prepared for export: the CSV export
/// prepares it for a quoted field; the database keeps it cleaned and joined,
/// neither wrapped nor quoted.
inline OptionFlags exportTextOptions(OptionFlags options) {
  if (options & OPT_SQLITE) return static_cast<OptionFlags>(options & ~(OPT_DB | OPT_WRAP));
  return options;
}

/// Whether a store branch reads and stores message texts: /NOM leaves them
/// out of the database (the body column stays NULL), as it leaves them
/// unread in a report.
inline bool storesTexts(OptionFlags options) { return (options & OPT_MESSAGE) != 0; }

/// "YYYY-MM-DD HH:MM:SS", or nothing when the stamp is no valid date and time.
std::optional<std::string> isoDateTime(const DateStamp& stamp);
/// "YYYY-MM-DD" (the year with four digits), whatever the bytes hold.
std::string isoDate(const DateStamp& stamp);

/// The database of a run. Values are bound to prepared statements only; no
/// SQL is ever built from file data. The rows of one input file are written
/// in one transaction, never split across two.
class SqliteExport {
 public:
  SqliteExport() = default;
  SqliteExport(const SqliteExport&) = delete;
  SqliteExport& operator=(const SqliteExport&) = delete;
  ~SqliteExport();

  /// Opens or creates the database at path and its schema. False when it
  /// cannot be opened, is no database, or has a newer schema.
  bool open(const std::string& path);
  void close();
  bool isOpen() const { return db_ != nullptr; }

  /// Starts the transaction of one input file: its old rows go, a new files
  /// row is made.
  bool beginFile(const std::string& path, std::string_view kind, std::uint64_t size,
                 std::optional<std::string> modified);
  /// Adds one message with its recipients and items. When the database
  /// cannot take it, the file's rows go again and nothing more is written.
  bool addMessage(const SqlMessage& message);
  /// Records the file's status. The rows of a file are committed together,
  /// with those of the files before it that are not committed yet.
  bool endFile(int status, std::string_view statusText);
  /// Commits what is written; false when anything failed.
  bool finish();

  std::uint64_t filesWritten() const { return files_; }
  std::uint64_t messagesWritten() const { return messages_; }
  /// False once a statement failed.
  bool ok() const { return ok_; }

 private:
  bool exec(const char* sql);
  sqlite3_stmt* prepare(const char* sql);
  bool commit();
  void failFile();
  bool indexPending();
  void bindText(sqlite3_stmt* st, int index, std::string_view bytes);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* deleteFile_ = nullptr;
  sqlite3_stmt* insertFile_ = nullptr;
  sqlite3_stmt* updateFile_ = nullptr;
  sqlite3_stmt* insertMessage_ = nullptr;
  sqlite3_stmt* insertRecipient_ = nullptr;
  sqlite3_stmt* insertItem_ = nullptr;
  sqlite3_stmt* findFile_ = nullptr;
  sqlite3_stmt* indexMessages_ = nullptr;
  std::int64_t fileId_ = 0;
  std::int64_t position_ = 0;
  bool inFile_ = false;
  bool inTransaction_ = false;
  std::uint64_t pendingBytes_ = 0;
  std::int64_t firstUnindexed_ = 0;   // first message row not in the search index yet
  std::vector<std::string> scratch_;  // conversion buffers, one per parameter
  bool ok_ = true;
  std::uint64_t files_ = 0;
  std::uint64_t messages_ = 0;
};

/// The database of the run, open only with --sqlite.
extern SqliteExport g_sqlite;

}  // namespace fileclerk
