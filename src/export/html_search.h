// The search of the HTML archive: search.html, its one script (search.js,
// src/export/archive_search.js built into the program) and the index it
// reads, as script files of the archive that the page loads with <script
// src>, since a browser does not fetch files from a disk. The index is split
// so that a search loads only what it needs: the words by their first two
// letters (search-w-tr.js holds every word that starts with "tr" and the
// messages that hold it), the messages in slices of kSearchSlice
// (search-m-3.js: the link, date, author and subject of each).
//
// The words of each message (its subject, author and texts) are found on
// threads of their own while the run goes on with the pages: each message's
// fields are copied into batches that the threads take in turn (a few
// batches at most wait, so the memory stays small). The words wait in
// scratch files of the folder, one per first letter and thread; only the
// list of one letter is in memory at the end of the run.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "export/html_catalogue.h"
#include "export/html_folder.h"
#include "export/html_page.h"
#include "report/message_record.h"

namespace fileclerk {

inline constexpr std::string_view kSearchScript = "search.js";
/// The messages of a slice of the index.
inline constexpr std::size_t kSearchSlice = 2000;

/// The words of a text as the search finds them, in order, repeats and all:
/// runs of ASCII letters and digits and of the letters of Windows-1252 from
/// U+00C0 up, in lower case and in UTF-8, of 2 to kSearchWordMost
/// characters (a longer run is no word).
inline constexpr std::size_t kSearchWordMost = 32;
void searchWords(std::string_view cp1252, std::string& buffer,
                 const std::function<void(std::string_view)>& word);

/// Where a word lies in the buffer of the words of a message.
struct HtmlSearchSpan {
  std::uint32_t at = 0;
  std::uint32_t length = 0;
  std::uint32_t hash = 0;
};

class HtmlSearchIndex {
 public:
  explicit HtmlSearchIndex(ArchiveFolder& folder);
  ~HtmlSearchIndex();
  HtmlSearchIndex(const HtmlSearchIndex&) = delete;
  HtmlSearchIndex& operator=(const HtmlSearchIndex&) = delete;

  /// Notes the words of the number-th message of the run (from 0). False
  /// (errno set) when words cannot be written to their scratch file; a
  /// failure of the thread may show only at a later message, or in write.
  bool add(std::uint32_t number, const MessageRecord& m);

  /// The names of the index's files, known once every message is added
  /// (waits for the thread to find the words of every message).
  std::vector<std::string> names(std::size_t messages);

  /// Makes every file of the index and hands each to commit with its name;
  /// false when the words cannot be written or read back (error() then
  /// tells the system's reason, where there is one).
  using Commit = std::function<void(ArchiveFolder::File&, const std::string&)>;
  bool write(const HtmlCatalogue& catalogue, const Commit& commit);

  /// The errno of the first failure of the words' scratch files, or 0.
  int error() const { return error_; }

 private:
  struct Letter {
    int fd = -1;
    std::string waiting;
    std::uint64_t size = 0;
  };
  /// One of the threads that find the words: its own scratch file per
  /// letter, so that no two write into one.
  struct Worker {
    std::vector<Letter> letters;  ///< a-z, then 0-9
    std::string buffer;
    std::vector<HtmlSearchSpan> spans;
    std::vector<std::uint32_t> slots;
    std::vector<bool> shardsSeen;  ///< by the places of their two characters among a-z, 0-9
    bool ok = true;  ///< of its scratch files (the thread's own until settled)
    int error = 0;
    std::thread thread;
  };
  bool flush(Worker& worker, Letter& letter);
  // The words of one message's fields, joined by NUL bytes.
  void index(Worker& worker, std::uint32_t number, std::string_view fields);
  void work(Worker& worker);
  void hand(std::string&& batch);
  void settle();

  bool writeLetter(std::size_t letter, const Commit& commit);
  /// Writes the shards of entries of the scratch files (gathered from each
  /// thread's in turn).
  bool writeShards(const std::string& bytes, const Commit& commit);

  ArchiveFolder& folder_;
  std::vector<Worker> workers_;
  int error_ = 0;
  bool opened_ = false;  ///< the scratch files and the threads
  bool settled_ = false;

  // The batches of messages, each as its number, the size of its fields and
  // the fields; the run fills batch_, the threads take them from waiting_.
  std::string batch_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> waiting_;
  std::vector<std::string> spare_;  ///< batches done with, for their memory
  bool closing_ = false;
  std::atomic<bool> failed_{false};
};

/// The main part of search.html (kSearchPageName): the form, shown by the
/// script, and where the results go.
std::string htmlSearchPage();

/// The shard of a word: its first two characters, each an ASCII letter or
/// digit or "x" for any other.
std::string searchShard(std::string_view word);

}  // namespace fileclerk
