// The search index of a first import, built on a thread of its own: the
// tokenizing of every subject, author and body is most of the work of
// filling a new database, and the thread that writes the rows need not wait
// for it. The index is built in a private temporary database of the
// builder's own (SQLite lets one connection write at a time per database),
// and its tables are copied into the database's index when the import ends.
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

  SearchIndexBuilder() = default;
  ~SearchIndexBuilder();
  SearchIndexBuilder(const SearchIndexBuilder&) = delete;
  SearchIndexBuilder& operator=(const SearchIndexBuilder&) = delete;

  /// Opens the private database with an index of the columns of
  /// messages_fts and starts the thread. False when either cannot be had;
  /// then the builder takes nothing.
  bool start();
  bool started() const { return thread_.joinable(); }

  /// Hands over the entries of some messages; keeper owns the bytes they
  /// point into until they are indexed. Waits while much is handed over and
  /// not indexed yet, so that the memory it takes stays bounded.
  void add(std::shared_ptr<const void> keeper, std::vector<Entry> entries);

  /// Indexes what is handed over and stops the thread. True when every
  /// entry handed over is in the index.
  bool finish();

  /// Replaces the rows of the search index messages_fts of db (its data,
  /// term and size tables) with those built, inside db's open transaction.
  /// False, with SQLite's reason in error, when a row cannot be written.
  bool copyInto(Connection& db, std::string& error);

  /// Stops the thread and removes the private database.
  void close();

 private:
  struct Work {
    std::shared_ptr<const void> keeper;
    std::vector<Entry> entries;
    std::size_t weight = 0;
  };
  void loop();
  bool index(const Work& work);

  Connection db_;
  Statement insert_;  // after db_: the statement goes before the connection

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Work> queue_;
  std::size_t queuedBytes_ = 0;
  bool stopping_ = false;
  bool good_ = true;  // every entry taken so far was indexed
  std::thread thread_;
};

}  // namespace fileclerk
