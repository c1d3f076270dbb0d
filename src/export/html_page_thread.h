// The pages of the archive's files, made on a thread of their own while the
// run reads on. The run copies what a file's page needs of each message into
// batches (a record's texts are views that last only for the call that hands
// it on), and the file's entry and findings when it ends; the thread makes
// the message's part of the page from each copy as the run's own thread did,
// and the page when its file ends. A few batches at most wait, so the
// memory stays small.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cabinet/findings.h"
#include "export/html_catalogue.h"
#include "export/html_file_page.h"
#include "export/html_folder.h"
#include "export/html_page.h"
#include "report/message_record.h"

namespace fileclerk {

/// A file's page to be written: its entry, what its reading noticed and the
/// pages before and after it.
struct HtmlPageOrder {
  std::size_t index = 0;  ///< of the file in the run, from 0
  HtmlFileEntry entry;
  std::optional<Findings> findings;
  HtmlNeighbours neighbours;
};

/// Runs every task, each on a thread of its own where one can be had (else
/// on this one), and returns when all are done.
void runTogether(const std::vector<std::function<void()>>& tasks);

class HtmlPageThread {
 public:
  /// write makes the page of a file that ended from the messages that
  /// page holds (on the thread); false when it could not be made.
  using Write = std::function<bool(HtmlFilePage& page, const HtmlPageOrder& order)>;
  HtmlPageThread(ArchiveFolder& folder, Write write);
  ~HtmlPageThread();
  HtmlPageThread(const HtmlPageThread&) = delete;
  HtmlPageThread& operator=(const HtmlPageThread&) = delete;

  /// A new file begins: the messages of the one before that did not end
  /// are forgotten.
  void begin();
  /// A message of the file begun last, with its date key.
  void add(const MessageRecord& m, std::uint64_t date);
  /// The file ended: its page is written.
  void end(HtmlPageOrder order);
  /// Waits until every page handed on is written; false when a message or
  /// a page could not be (error() then tells the system's reason, if any).
  /// Nothing is handed on after it.
  bool settle();
  /// False once a message or a page is known not to have been written.
  bool ok() const { return !failed_; }
  int error() const { return error_; }

 private:
  struct Batch {
    std::string bytes;  ///< the events, one after the other
    std::vector<HtmlPageOrder> orders;  ///< the pages the batch's end events write
  };
  void hand();
  void work();
  void run(Batch& batch);

  HtmlFilePage page_;  ///< the thread's own, once it runs
  Write write_;
  Batch batch_;
  MessageRecord record_;  ///< the thread's: a message read back from a batch

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> waiting_;
  std::vector<Batch> spare_;
  bool closing_ = false;
  bool working_ = false;
  bool settled_ = false;
  std::atomic<bool> failed_{false};
  std::atomic<int> error_{0};
  std::thread thread_;
};

}  // namespace fileclerk
