// The worker threads of a run and the order in which the writer takes their
// results.
#include "driver/file_jobs.h"

#include <algorithm>
#include <cstdint>

#include "cabinet/input_stream.h"

namespace fileclerk {

namespace {

// A result holds about its file's size (the report is a little larger, the
// records a little smaller), and something for the smallest files.
constexpr std::uint64_t kLeastCost = 4096;

// The results that can wait for the writer at once, for each worker: the
// memory of the run grows neither with its number of files nor, when they
// are small, with the budget. A few results per worker keep every worker
// busy while the writer puts out one that took long.
constexpr std::size_t kSlotsPerWorker = 16;

}  // namespace

std::uint64_t resultsBudget(std::size_t workers) {
  const std::uint64_t others = static_cast<std::uint64_t>(workers) * kWorkerAllowance;
  return std::max(kReadAheadBudget / 4, kReadAheadBudget - std::min(others, kReadAheadBudget));
}

FileJobs::FileJobs(const std::vector<FileJob>& jobs, std::size_t workers, Work work,
                   std::uint64_t budget)
    : jobs_(jobs),
      work_(std::move(work)),
      budget_(budget),
      share_(budget / std::max<std::size_t>(workers, 1)),
      slots_(std::max<std::size_t>(std::min(jobs.size(), kSlotsPerWorker * std::max<std::size_t>(workers, 1)), 1)),
      results_(slots_),
      states_(slots_, State::Waiting),
      slotJob_(slots_, SIZE_MAX),
      costs_(slots_, 0) {
  threads_.reserve(workers);
  for (std::size_t w = 0; w < workers; ++w) threads_.emplace_back([this, w] {
      run(w);
      releaseThreadStreams();
    });
}

FileJobs::~FileJobs() {
  stop();
  for (std::thread& t : threads_) t.join();
}

std::uint64_t FileJobs::costOf(const FileJob& job) const {
  return std::max(job.size + job.size / 4, kLeastCost);
}

void FileJobs::stop() {
  const std::lock_guard lock(mutex_);
  stopped_ = true;
  roomy_.notify_all();
  ready_.notify_all();
}

void FileJobs::run(std::size_t worker) {
  std::unique_lock lock(mutex_);
  while (!stopped_ && next_ < jobs_.size()) {
    const std::size_t k = next_++;
    const std::size_t slot = k % slots_;
    // Its slot is free once the writer is through with the job before it
    // there.
    waitForRoom(lock, [&] { return stopped_ || k < writerAt_ + slots_; });
    if (stopped_) break;
    slotJob_[slot] = k;
    const std::uint64_t cost = costOf(jobs_[k]);
    FileWork& result = results_[slot];
    if (cost > share_) {
      // Too large to be held: the writer reads it on its turn.
      states_[slot] = State::Ready;
      if (k == writerAt_) ready_.notify_one();
      continue;
    }
    // The file the writer waits for is always begun, so that the run moves
    // on whatever the others hold.
    waitForRoom(lock, [&] { return stopped_ || k == writerAt_ || held_ + cost <= budget_; });
    if (stopped_) {
      states_[slot] = State::Ready;
      ready_.notify_all();
      break;
    }
    held_ += cost;
    states_[slot] = State::Working;
    // The memory of an output written before, kept: the smallest that holds
    // the estimate, else the largest. A fresh one would come from this
    // thread's own part of the heap, which keeps what it once held.
    const auto better = [&](std::uint64_t c, std::uint64_t best) {
      if ((c >= cost) != (best >= cost)) return c >= cost;
      return c >= cost ? c < best : c > best;
    };
    std::size_t pick = spare_.size();
    for (std::size_t i = 0; i < spare_.size(); ++i) {
      if (pick == spare_.size() || better(spare_[i].capacity(), spare_[pick].capacity())) pick = i;
    }
    if (pick != spare_.size()) {
      spareBytes_ -= spare_[pick].capacity();
      result.output = std::move(spare_[pick]);
      spare_[pick] = std::move(spare_.back());
      spare_.pop_back();
    }
    // The outputs kept for reuse fill what the results leave of the budget
    // and give way to them.
    std::vector<std::string> dropped;
    while (!spare_.empty() && held_ + spareBytes_ > budget_) {
      spareBytes_ -= spare_.back().capacity();
      dropped.push_back(std::move(spare_.back()));
      spare_.pop_back();
    }
    lock.unlock();
    dropped.clear();
    result.left = false;
    work_(jobs_[k], worker, result);
    lock.lock();
    // What the result holds in fact counts from here on: a report can be
    // twice its file.
    const std::uint64_t holds =
        std::max<std::uint64_t>(result.output.capacity() + (result.tape ? result.tape->size() : 0),
                                kLeastCost);
    held_ = held_ - cost + holds;
    costs_[slot] = holds;
    states_[slot] = State::Ready;
    // Only the writer waits for results, and only for the one at writerAt_.
    if (k == writerAt_) ready_.notify_one();
  }
  ready_.notify_all();
}

FileWork& FileJobs::take(std::size_t k) {
  std::unique_lock lock(mutex_);
  if (writerAt_ != k) {
    writerAt_ = k;
    if (roomWaiters_ > 0) roomy_.notify_all();
  }
  const std::size_t slot = k % slots_;
  const auto ours = [&](State state) { return slotJob_[slot] == k && states_[slot] == state; };
  // Once the run has stopped, a job that no worker has begun never will be:
  // it is the writer's.
  ready_.wait(lock, [&] { return ours(State::Ready) || (stopped_ && !ours(State::Working)); });
  if (ours(State::Ready)) return results_[slot];
  leftOver_ = FileWork{};
  return leftOver_;
}

void FileJobs::done(std::size_t k) {
  const std::size_t slot = k % slots_;
  FileWork spent;
  const std::lock_guard lock(mutex_);
  writerAt_ = k + 1;
  if (roomWaiters_ > 0) roomy_.notify_all();
  if (slotJob_[slot] != k || states_[slot] != State::Ready) return;
  spent = std::move(results_[slot]);
  results_[slot] = FileWork{};
  if (!spent.left) held_ -= costs_[slot];
  states_[slot] = State::Waiting;
  if (spent.output.capacity() > 0 &&
      held_ + spareBytes_ + spent.output.capacity() <= budget_) {
    spent.output.clear();
    spareBytes_ += spent.output.capacity();
    spare_.push_back(std::move(spent.output));
  }
  // spent goes after the lock is given up.
}

}  // namespace fileclerk
