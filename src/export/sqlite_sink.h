// The SQLite export (--sqlite): every file of a run written into one
// database, with full-text search over subjects, authors and bodies. The rows
// of one input file are committed together; a file is known by its resolved
// path, so that a re-run replaces its rows, and skips it when it has not
// changed since this version of the program wrote it the same way. The run
// hands the records over on its own thread, which copies them (as UTF-8) and
// hashes the files; a thread of the sink's own writes them into SQLite.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "export/export.h"
#include "export/file_digest.h"
#include "export/file_facts.h"
#include "export/sqlite_db.h"
#include "export/sqlite_search_builder.h"
#include "report/message_record.h"

namespace fileclerk {

class OutputSink;

/// How a SqliteSink treats the files of its run.
struct DatabaseOptions {
  /// Whether bodies are read and stored; without them (/NOM) the body column
  /// stays NULL.
  bool storesTexts = true;
  /// Read every file again, also those whose size and time are unchanged
  /// since they were stored; one whose bytes (its digest) are the same as
  /// stored keeps its rows all the same.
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
  /// Writes out what was handed over and closes the database.
  void close();
  bool isOpen() const { return db_.isOpen(); }

  TextDemand textDemand() const override {
    return options_.storesTexts ? TextDemand::All : TextDemand::None;
  }
  /// The stored status of a file whose resolved path, size and time are those
  /// of its row, written by this version with the same storing switches;
  /// with DatabaseOptions::refresh, of a file whose digest is that of its row.
  std::optional<FileStatus> unchangedStatus(const FileRecord& file) override;
  /// A database that held files when it was opened.
  bool skipsUnchangedFiles() const override { return heldFiles_; }
  /// A file starts its rows: its facts and digest are taken now; its rows
  /// replace those of the same file when it is written.
  void beginFile(const FileRecord& file) override;
  /// Copies one message with its recipients and items. False once the
  /// database can take nothing more.
  bool addMessage(const MessageRecord& message) override;
  /// Records the file's status, its damage and its findings, and hands the
  /// file to the writer. The rows of a file are committed together, with
  /// those of the files before it that are not committed yet.
  void endFile(const FileRecord& file, FileStatus status) override;
  /// The damage and the findings of every file are stored with it.
  bool collectsFindings() const override { return true; }

  /// The files that the database holds directly in the folder canonicalFolder
  /// (a resolved path), by the last part of their path.
  /// They are read one by one: the names of a folder are never all in
  /// memory at once.
  void heldFilesIn(const std::string& canonicalFolder, const HeldFile& each) override;
  /// The same below it too, as relative paths.
  void heldFilesBelow(const std::string& canonicalFolder, const HeldFile& each) override;
  bool lost() const override { return !ok_; }

  /// Commits what is written, tidies the search index when rows were
  /// replaced, and closes the database. When anything failed, the notes name
  /// every file that was not stored ("Not stored: PATH"), and error() gives
  /// SQLite's reason.
  ExportEnd finish() override;

  /// A file of the run that the run did not hand on after a failure.
  void notRead(const std::string& path) override;
  /// SQLite's reason for the first failure; empty while all went well.
  const std::string& error() const { return error_; }

  /// What was committed.
  std::uint64_t filesWritten() const { return files_; }
  std::uint64_t messagesWritten() const { return messages_; }
  /// The files left as they were stored.
  std::uint64_t filesUnchanged() const { return unchanged_; }
  /// Files stored as copies of a stored file, and stored files that are gone.
  std::uint64_t copiesFound() const { return copies_; }
  std::uint64_t filesVanished() const { return vanished_; }
  /// False once a statement failed.
  bool ok() const { return ok_; }

  /// The rows of one file, or of a part of a big one, as the writer takes
  /// them (defined with the sink).
  struct Chunk;

 private:
  bool openPath(const std::string& path);
  bool commitRun();
  static int onBusy(void* self, int count);
  void tellWaiting();
  // The statements of the storing, prepared once the schema is up to date.
  struct Statements {
    Statement findFile;
    Statement findLegacyFile;  // a row of schema version 1, by the path as given
    Statement findCopied;      // a stored file with the same digest
    Statement findHeir;        // the first copy of a file
    Statement moveMessages;
    Statement moveFindings;
    Statement makeOriginal;
    Statement repointCopies;
    Statement deleteMessages;
    Statement deleteFindings;
    Statement insertFile;
    Statement updateFile;
    Statement endFile;
    Statement touchFile;
    Statement insertFinding;
    Statement insertMessage;
    Statement insertRecipient;
    Statement insertItem;
    Statement indexMessages;
  };
  // The statements of the run's own thread, on a connection of their own.
  struct Lookups {
    Statement findUnchanged;
    Statement filesInFolder;
  };

  bool openDatabase(const std::string& path);
  bool openReader(const std::string& path);
  /// Runs a step of the schema (sqlite_schema.h), noting its failure.
  bool schemaStep(bool (*step)(Connection&, std::string&));
  void releaseHandle();
  bool lockedOut() const;
  void noteError(const char* message);
  bool exec(const char* sql);
  /// Runs a statement that returns no rows and makes it ready again; false
  /// (the failure noted) unless it ran to its end.
  bool run(Statement& st);
  // The export's own prepare() stays in view beside this one.
  using Export::prepare;
  Statement prepare(const char* sql);
  const FileFacts& factsOf(std::string_view path);
  void bindPath(Statement& st, int index, std::string_view path);

  // The run's side: the file being copied, handed over in chunks.
  void handOver(bool last);
  bool appendText(std::string_view cabinetBytes, std::size_t& at, std::size_t& size);
  void notStored(const std::string& path);

  // The writer's side.
  void startWriter();
  void stopWriter();
  void writerLoop();
  void take(std::shared_ptr<Chunk> chunk);
  bool writeStart(const Chunk& c);
  bool writeRows(const Chunk& c);
  bool writeEnd(const Chunk& c);
  bool writeWhole(const Chunk& c);
  bool touch(const Chunk& c);
  void heldFiles(const std::string& canonicalFolder, bool below, const HeldFile& each);
  bool handDownRows(std::int64_t file);
  void failBatch(const std::string& failing);
  bool commit();
  bool indexPending();
  /// Hands the messages written for the index over once they are many;
  /// all of them when chunk is null.
  void handToIndexer(const std::shared_ptr<Chunk>& chunk);
  void dropIndexEntries();
  bool finishFirstImport();
  bool switchToWal();
  bool startReindexing();
  bool buildIndexAgain();
  bool indexStoredRows();
  bool tidyIndex();

  DatabaseOptions options_;
  Notices* notices_;
  std::string writtenBy_;  // the program's version and storing switches
  std::string path_;
  Connection db_;
  Statements sql_;  // after db_: the statements go before the connection
  Connection reader_;  // the run thread's lookups, on a database that held files
  Lookups lookups_;
  bool newDatabase_ = false;  // it had no schema yet
  bool heldFiles_ = false;    // it held files when opened
  bool legacyRows_ = false;   // rows of schema version 1 without a resolved path
  // The run fills the database that it made: without a journal, holding the
  // lock from start to end, with the search index built beside it.
  bool firstImport_ = false;
  bool leftUnfinished_ = false;  // the database is one whose first import never ended
  bool openAgain_ = false;       // another program made it meanwhile

  FileHasher hasher_;
  std::string factsPath_;  // the path that facts_ belong to
  FileFacts facts_;
  std::string skippedPath_;  // the file unchangedStatus last let go
  std::optional<std::string> digest_;  // of factsPath_, once computed
  bool digestKnown_ = false;

  // The file being copied, on the run's thread.
  std::unique_ptr<Chunk> current_;
  bool inFile_ = false;
  std::string scratch_;  // conversion buffer
  std::string body_;     // the texts of a message joined

  // Between the two threads.
  std::mutex mutex_;
  std::condition_variable work_;  // the writer waits for a chunk
  std::condition_variable room_;  // the run waits for room
  std::deque<std::unique_ptr<Chunk>> queue_;
  std::size_t queuedBytes_ = 0;
  bool stopping_ = false;
  bool writerWaiting_ = false;
  bool runWaiting_ = false;
  std::thread writer_;
  std::atomic<bool> ok_{true};
  std::vector<std::string> notStored_;  // under mutex_ while the writer runs
  // The files of the run that were never handed to the writer (after a
  // failure): later in the run than any the writer names, so they are told
  // after its own, whatever the timing of the two threads.
  std::vector<std::string> notHandedOn_;

  // The writer's: what is written but not committed yet.
  std::vector<std::shared_ptr<Chunk>> batch_;  // whole files, to write again after a failure
  std::string bigFile_;  // a file written in parts, in a transaction of its own
  std::int64_t fileId_ = 0;
  std::int64_t position_ = 0;
  bool isCopy_ = false;
  std::unordered_set<std::int64_t> filesInBatch_;  // the files rows of the transaction
  bool inTransaction_ = false;
  bool replaced_ = false;  // rows of earlier runs were deleted
  std::uint64_t pendingBytes_ = 0;     // text of the commit
  std::uint64_t pendingRowBytes_ = 0;  // and what its rows take besides
  std::int64_t firstUnindexed_ = 0;  // first message row not in the search index yet
  // The search index of a first import, and the messages of the chunk being
  // written for it; once rows that it indexed are rolled back or replaced,
  // the index is built from the stored rows at the end instead.
  // The threads that may build the search index. Building it anew from
  // the rows is shared among them, and costs less than taking each of the
  // rest out and putting each new one in once a run has deleted more than
  // a half of the messages it found, divided by their number.
  std::size_t indexParts_;
  SearchIndexBuilder indexer_;
  std::vector<SearchIndexBuilder::Entry> indexEntries_;
  std::vector<std::shared_ptr<Chunk>> indexKeepers_;  // the chunks they point into
  std::size_t indexBytes_ = 0;   // the text of those chunks
  std::size_t entriesKept_ = 0;  // the entries whose chunk is kept
  bool rebuildIndex_ = false;
  // Once many of the messages it held at the start are deleted (see
  // indexParts_), the run writes the rest without indexing them and builds
  // the index at the end.
  std::int64_t messagesAtOpen_ = 0;
  std::int64_t messagesDeleted_ = 0;
  bool reindexing_ = false;
  std::uint64_t pendingFiles_ = 0, pendingMessages_ = 0, pendingCopies_ = 0,
                pendingVanished_ = 0;

  std::string error_;  // SQLite's reason for the first failure
  bool lockFailure_ = false;  // that failure was another program holding the lock
  bool toldWaiting_ = false;
  std::thread::id runThread_;  // the thread that opened the sink: the run's
  std::atomic<bool> waitingNoticed_{false};  // the writer waited for the lock
  std::int64_t waitStartMs_ = 0;
  std::uint64_t files_ = 0;
  std::uint64_t messages_ = 0;
  std::uint64_t unchanged_ = 0;
  std::uint64_t copies_ = 0;
  std::uint64_t vanished_ = 0;
};

}  // namespace fileclerk
