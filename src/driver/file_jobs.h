// The files of a run read ahead on worker threads. Each worker takes the
// next file in the order of the run, reads it and renders it into memory
// (the report's bytes, or a tape of its records); the one writer takes the
// results in the same order and puts them out, so that the output is that of
// a run on one thread. What waits for the writer is bounded: a worker does
// not begin a file while the results ahead of the writer hold the budget,
// unless it is the file the writer waits for; and a file larger than a
// worker's share of the budget is left to the writer, which reads it on its
// turn as a run on one thread does.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cabinet/types.h"
#include "driver/record_tape.h"

namespace fileclerk {

/// One file for the workers.
/// Sixteen bytes, as a run of many small files holds one for each.
struct FileJob {
  std::uint64_t size = 0;
  std::uint32_t file = 0;  ///< its number in the run's list of found files
  bool walked = false;
};
/// The most files that one run reads on workers.
inline constexpr std::size_t kMostFileJobs = UINT32_MAX;

/// What a worker made of one file.
struct FileWork {
  /// Left to the writer: too large for the budget, or the run stopped.
  bool left = true;
  FileType type = FILE_NOT_CABINET;
  FileStatus status = STATUS_OK;
  /// The report of the file, as the run's output would have it.
  std::string output;
  /// The records of the file, when the run writes records.
  std::unique_ptr<RecordTape> tape;
};

/// The memory that reading ahead may take in all: the results waiting for
/// the writer and what every worker needs besides.
inline constexpr std::uint64_t kReadAheadBudget = 64ull << 20;
/// What a worker holds besides its results: its work buffers, a report that
/// outgrows its estimate, and the memory that its own part of the heap keeps
/// once it has held it.
inline constexpr std::uint64_t kWorkerAllowance = 5ull << 19;  // 2.5 MB
/// The part of the budget that the results of workers workers may hold:
/// what the workers leave of it, and never less than a quarter.
std::uint64_t resultsBudget(std::size_t workers);

class FileJobs {
 public:
  /// Reads one file into a FileWork (whose left is false on entry); called
  /// on the worker threads, with the worker's number (0 to workers - 1).
  using Work = std::function<void(const FileJob& job, std::size_t worker, FileWork& work)>;

  /// Starts workers threads over jobs, which outlive this object.
  FileJobs(const std::vector<FileJob>& jobs, std::size_t workers, Work work,
           std::uint64_t budget = kReadAheadBudget);
  /// Stops the workers and waits for them.
  ~FileJobs();
  FileJobs(const FileJobs&) = delete;
  FileJobs& operator=(const FileJobs&) = delete;

  /// The result of job k, waited for. The writer takes the jobs in order,
  /// each once, and gives each back with done() before it takes the next.
  FileWork& take(std::size_t k);
  /// The writer is through with job k: its memory is given back.
  void done(std::size_t k);
  /// No worker begins another file; those begun are finished.
  void stop();

 private:
  enum class State : std::uint8_t { Waiting, Working, Ready };
  void run(std::size_t worker);
  std::uint64_t costOf(const FileJob& job) const;
  // Waits on roomy_ until done(), counted in roomWaiters_ so that the writer
  // wakes the workers only when one waits.
  template <typename Done>
  void waitForRoom(std::unique_lock<std::mutex>& lock, Done done) {
    ++roomWaiters_;
    roomy_.wait(lock, done);
    --roomWaiters_;
  }

  const std::vector<FileJob>& jobs_;
  Work work_;
  std::uint64_t budget_;
  std::uint64_t share_;
  std::size_t slots_;               // results kept at once; job k in slot k % slots_
  std::vector<FileWork> results_;
  std::vector<State> states_;
  std::vector<std::size_t> slotJob_;  // the job a slot was last given to
  FileWork leftOver_;                 // what take gives for a job no worker began
  std::vector<std::uint64_t> costs_;  // what each ready result holds
  std::mutex mutex_;
  std::condition_variable ready_;   // a result is ready
  std::condition_variable roomy_;   // the writer moved on
  std::size_t next_ = 0;            // the next job a worker takes
  std::size_t writerAt_ = 0;        // the job the writer waits for or writes
  std::uint64_t held_ = 0;          // the cost of the results begun and not done
  bool stopped_ = false;
  int roomWaiters_ = 0;             // workers waiting on roomy_
  std::vector<std::string> spare_;  // emptied outputs, for the next files
  std::uint64_t spareBytes_ = 0;    // their capacity, within what the results leave
  std::vector<std::thread> threads_;
};

}  // namespace fileclerk
