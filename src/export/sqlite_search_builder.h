// The search index of a first import, built on threads of its own: the
// tokenizing of every subject, author and body is most of the work of
// filling a new database, and the thread that writes the rows need not wait
// for it. The index is built in private temporary databases of the
// builder's own (SQLite lets one connection write at a time per database),
// and their tables are copied into the database's index when the import
// ends. A few parts, each on a thread of its own, take the batches of
// messages in turn, each building the index of the batches it takes (the
// same batches the same part, however fast each runs). The parts' indexes are
// joined into one as they are copied: each part's segments keep their pages
// under segment numbers of their own, and one structure lists them all.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "export/sqlite_db.h"

namespace fileclerk {

class SearchIndexBuilder {
 public:
  /// One message for the index: its row id in the messages table and its
  /// indexed columns (a view without data is NULL).
  struct Entry {
    std::int64_t id = 0;
    std::string_view subject, fromName, body;
  };

  /// At most parts threads build the index (at least one).
  explicit SearchIndexBuilder(std::size_t parts = 1);
  ~SearchIndexBuilder();
  SearchIndexBuilder(const SearchIndexBuilder&) = delete;
  SearchIndexBuilder& operator=(const SearchIndexBuilder&) = delete;

  /// The most parts a builder of this machine starts: a core is left to the
  /// writer and one to the run.
  static std::size_t partsFor(int cores);

  /// Opens the parts' private databases with an index of the columns of
  /// messages_fts and starts their threads, as many as can be had up to the
  /// most given. False when not even one can be had; then the builder takes
  /// nothing.
  bool start();
  bool started() const { return !parts_.empty(); }
  /// The parts started so far.
  std::size_t partsStarted() const { return parts_.size(); }

  /// Hands over the entries of some messages, in the order of their ids;
  /// keeper owns the bytes they point into until they are indexed. Waits
  /// while much is handed over and not indexed yet, so that the memory it
  /// takes stays bounded.
  void add(std::shared_ptr<const void> keeper, std::vector<Entry> entries);

  /// Indexes what is handed over and stops the threads. True when every
  /// entry handed over is in the index.
  bool finish();

  /// Replaces the rows of the search index messages_fts of db (its data,
  /// term and size tables) with those built, inside db's open transaction.
  /// False, with the reason in error, when a row cannot be written or the
  /// parts' indexes cannot be joined (their structure is not one this
  /// program knows); db's index is then to be built from its rows. The
  /// index is written as rows of its tables, behind the full-text module's
  /// back, and the module may keep what it read of them on a connection
  /// (newer SQLite keeps the list of segments across transactions): db
  /// must not use messages_fts after the copy; another connection sees it
  /// whole.
  bool copyInto(Connection& db, std::string& error);

  /// Stops the threads and removes the private databases.
  void close();

 private:
  struct Work {
    std::shared_ptr<const void> keeper;
    std::vector<Entry> entries;
    std::size_t weight = 0;
  };
  struct Part {
    Connection db;
    Statement insert;  // after db: the statement goes before the connection
    std::thread thread;
    // Under mutex_: the batches handed to this part and not taken yet, and
    // whether its thread waits for one.
    std::deque<Work> queue;
    std::condition_variable work;
    bool waiting = false;
    bool good = true;  // every entry it took was indexed (under mutex_)
  };
  /// Starts another part; false when it cannot be had, or all are.
  bool addPart();
  void loop(Part& part);
  static bool index(Part& part, const Work& work);

  std::size_t maxParts_;
  std::vector<std::unique_ptr<Part>> parts_;

  std::mutex mutex_;
  std::condition_variable room_;  // the writer waits for room
  bool writerWaiting_ = false;
  std::size_t handedOver_ = 0;  // batches handed over so far
  std::size_t queuedBytes_ = 0;
  bool stopping_ = false;
  bool good_ = true;  // every entry taken so far was indexed
  bool finished_ = false;
};

}  // namespace fileclerk
