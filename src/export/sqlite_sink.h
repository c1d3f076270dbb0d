// The SQLite export (--sqlite): every file of a run written into one
// database, with full-text search over subjects, authors and bodies. The rows
// of one input file are committed together; a re-run over the same files
// replaces their rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/message_record.h"

struct sqlite3;
struct sqlite3_stmt;

namespace fileclerk {

/// The database of a run. Values are bound to prepared statements only; no
/// SQL is ever built from file data. Text values are cabinet bytes
/// (Windows-1252, untranslated); they are stored as UTF-8.
class SqliteSink final : public RecordSink {
 public:
  /// storesTexts: whether bodies are read and stored; without them (/NOM)
  /// the body column stays NULL.
  explicit SqliteSink(bool storesTexts) : storesTexts_(storesTexts) {}
  ~SqliteSink() override;

  /// Opens or creates the database at path and its schema. False when it
  /// cannot be opened, is no database, or has a newer schema.
  bool open(const std::string& path);
  void close();
  bool isOpen() const { return db_ != nullptr; }

  TextDemand textDemand() const override {
    return storesTexts_ ? TextDemand::All : TextDemand::None;
  }
  /// A file of a known kind starts its rows: its old rows go, a new files
  /// row is made. Files of no known kind get no row.
  void beginFile(const FileRecord& file) override;
  /// Adds one message with its recipients and items. When the database
  /// cannot take it, the file's rows go again and nothing more is written.
  bool addMessage(const MessageRecord& message) override;
  /// Records the file's status. The rows of a file are committed together,
  /// with those of the files before it that are not committed yet.
  void endFile(const FileRecord& file, FileStatus status) override;

  /// Commits what is written; false when anything failed.
  bool finish();

  std::uint64_t filesWritten() const { return files_; }
  std::uint64_t messagesWritten() const { return messages_; }
  /// False once a statement failed.
  bool ok() const { return ok_; }

 private:
  bool beginRows(std::string_view path, std::string_view kind, std::uint64_t size,
                 const std::optional<std::string>& modified);
  bool exec(const char* sql);
  sqlite3_stmt* prepare(const char* sql);
  bool commit();
  void failFile();
  bool indexPending();
  void bindText(sqlite3_stmt* st, int index, std::string_view bytes);

  bool storesTexts_;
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
  std::string body_;                  // the texts of a message joined
  bool ok_ = true;
  std::uint64_t files_ = 0;
  std::uint64_t messages_ = 0;
};

}  // namespace fileclerk
