// The SQLite export (--sqlite): every file of a run written into one
// database, with full-text search over subjects, authors and bodies. The rows
// of one input file are committed together; a file is known by its resolved
// path, so that a re-run replaces its rows, and skips it when it has not
// changed since this version of the program wrote it the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "export/export.h"
#include "export/file_digest.h"
#include "export/file_facts.h"
#include "export/sqlite_db.h"
#include "report/message_record.h"

namespace fileclerk {

class OutputSink;

/// How a SqliteSink treats the files of its run.
struct DatabaseOptions {
  /// Whether bodies are read and stored; without them (/NOM) the body column
  /// stays NULL.
  bool storesTexts = true;
  /// Import every file again, also those unchanged since they were stored.
  bool refresh = false;
  /// How long to wait for another program that writes the database.
  int busyTimeoutMs = 30'000;
};

/// The database of a run. Values are bound to prepared statements only; no
/// SQL is ever built from file data. Text values are cabinet bytes
/// (Windows-1252, untranslated); they are stored as UTF-8. Paths are stored
/// as TEXT when they are UTF-8, else as a BLOB of their bytes.
class SqliteSink final : public Export {
 public:
  /// The database at path; what it has to say while it opens (that it waits
  /// for another writer, why it cannot open) goes to notices, when given.
  SqliteSink(std::string path, DatabaseOptions options, Notices* notices = nullptr);
  ~SqliteSink() override;

  /// What files.written_by says of the rows this program writes: its
  /// version, the schema version, and "/NOM" without the texts. A file is
  /// left alone on a re-run only when its row says the same.
  static std::string writerStamp(bool storesTexts);

  std::vector<std::string> targets() const override { return {path_}; }
  /// Opens or creates the database, bringing an older schema up to date.
  /// Refused when it cannot be opened, is no database, has a newer schema, or
  /// the schema cannot be written; SQLite's reason goes to the notices, and
  /// a database file that this call made is removed again.
  Refusal open() override;
  void close();
  bool isOpen() const { return db_.isOpen(); }

  TextDemand textDemand() const override {
    return options_.storesTexts ? TextDemand::All : TextDemand::None;
  }
  /// The stored status of a file whose resolved path, size and time are those
  /// of its row, written by this version with the same storing switches
  /// (never with DatabaseOptions::refresh).
  std::optional<FileStatus> unchangedStatus(const FileRecord& file) override;
  /// A file starts its rows: the old rows of the same file go, its files row
  /// is made or brought up to date (kind NULL for no filing-cabinet file).
  void beginFile(const FileRecord& file) override;
  /// Adds one message with its recipients and items. When the database
  /// cannot take it, the file's rows go again and nothing more is written.
  bool addMessage(const MessageRecord& message) override;
  /// Records the file's status, its damage and its findings. The rows of a
  /// file are committed together, with those of the files before it that
  /// are not committed yet.
  void endFile(const FileRecord& file, FileStatus status) override;
  /// The damage and the findings of every file are stored with it.
  bool collectsFindings() const override { return true; }

  /// The files that the database holds directly in the folder canonicalFolder
  /// (a resolved path), by the last part of their path.
  std::vector<std::string> heldFilesIn(const std::string& canonicalFolder) override;
  bool lost() const override { return !ok_; }

  /// Commits what is written, tidies the search index when rows were
  /// replaced, and closes the database. When anything failed, the notes name
  /// every file that was not stored ("Not stored: PATH"), and error() gives
  /// SQLite's reason.
  ExportEnd finish() override;

  /// A file of the run that the run did not hand on after a failure.
  void notRead(const std::string& path) override { notStored_.push_back(path); }
  /// SQLite's reason for the first failure; empty while all went well.
  const std::string& error() const { return error_; }

  /// What was committed.
  std::uint64_t filesWritten() const { return files_; }
  std::uint64_t messagesWritten() const { return messages_; }
  /// The files left as they were stored.
  std::uint64_t filesUnchanged() const { return unchanged_; }
  /// False once a statement failed.
  bool ok() const { return ok_; }

 private:
  bool openPath(const std::string& path);
  bool commitRun();
  static int onBusy(void* self, int count);
  void tellWaiting();
  // The statements of the storing, prepared once the schema is up to date.
  struct Statements {
    Statement findFile;
    Statement findLegacyFile;  // a row of schema version 1, by the path as given
    Statement findUnchanged;
    Statement deleteMessages;
    Statement deleteFindings;
    Statement insertFile;
    Statement updateFile;
    Statement endFile;
    Statement insertFinding;
    Statement insertMessage;
    Statement insertRecipient;
    Statement insertItem;
    Statement indexMessages;
    Statement filesInFolder;
  };

  bool openDatabase(const std::string& path);
  /// Runs a step of the schema (sqlite_schema.h), noting its failure.
  bool schemaStep(bool (*step)(Connection&, std::string&));
  void releaseHandle();
  bool lockedOut() const;
  void noteError(const char* message);
  bool exec(const char* sql);
  /// Runs a statement that returns no rows and makes it ready again; false
  /// (the failure noted) unless it ran to its end.
  bool run(Statement& st);
  /// The findings of the file being written, as rows; false when one fails.
  bool insertFindings(const Findings* findings);
  // The export's prepare() stays in sight beside the statements' one.
  using Export::prepare;
  Statement prepare(const char* sql);
  void failFile();
  bool commit();
  bool indexPending();
  bool tidyIndex();
  std::optional<std::int64_t> findFile(const FileFacts& facts, std::string_view path);
  /// Cabinet text (Windows-1252), bound as UTF-8.
  void bindCabinetText(Statement& st, int index, std::string_view bytes);
  void bindPath(Statement& st, int index, std::string_view path);
  const FileFacts& factsOf(std::string_view path);

  DatabaseOptions options_;
  Notices* notices_;
  std::string writtenBy_;  // the program's version and storing switches
  std::string path_;
  Connection db_;
  Statements sql_;  // after db_: the statements go before the connection

  FileHasher hasher_;
  std::string factsPath_;  // the path that facts_ belong to
  FileFacts facts_;
  std::string skippedPath_;  // the file unchangedStatus last let go

  std::int64_t fileId_ = 0;
  std::int64_t position_ = 0;
  bool inFile_ = false;
  bool inTransaction_ = false;
  bool replaced_ = false;  // rows of earlier runs were deleted
  std::uint64_t pendingBytes_ = 0;
  std::int64_t firstUnindexed_ = 0;  // first message row not in the search index yet
  std::vector<std::string> scratch_;  // conversion buffers, one per parameter
  std::string body_;                  // the texts of a message joined

  // What is written but not committed yet, and what will not be stored.
  std::vector<std::string> pendingFiles_;
  std::unordered_set<std::int64_t> filesInBatch_;  // their files rows
  std::uint64_t pendingMessages_ = 0;
  std::uint64_t fileMessages_ = 0;
  std::vector<std::string> notStored_;

  bool ok_ = true;
  std::string error_;  // SQLite's reason for the first failure
  bool lockFailure_ = false;  // that failure was another program holding the lock
  bool toldWaiting_ = false;
  std::int64_t waitStartMs_ = 0;
  std::uint64_t files_ = 0;
  std::uint64_t messages_ = 0;
  std::uint64_t unchanged_ = 0;
};

}  // namespace fileclerk
