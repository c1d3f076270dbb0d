// The worker threads of a run and the order in which the writer takes their
// results.
#include "driver/file_jobs.h"

#include <algorithm>

namespace fileclerk {

namespace {

// A result holds about its file's size (the report is a little larger, the
// records a little smaller), and something for the smallest files.
constexpr std::uint64_t kLeastCost = 4096;

}  // namespace

FileJobs::FileJobs(const std::vector<FileJob>& jobs, std::size_t workers, Work work,
                   std::uint64_t budget)
    : jobs_(jobs),
      work_(std::move(work)),
      budget_(budget),
      share_(budget / std::max<std::size_t>(workers, 1)),
      results_(jobs.size()),
      states_(jobs.size(), State::Waiting) {
  threads_.reserve(workers);
  for (std::size_t w = 0; w < workers; ++w) threads_.emplace_back([this, w] { run(w); });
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
    const std::uint64_t cost = costOf(jobs_[k]);
    if (cost > share_) {
      // Too large to be held: the writer reads it on its turn.
      states_[k] = State::Ready;
      ready_.notify_all();
      continue;
    }
    // The file the writer waits for is always begun, so that the run moves
    // on whatever the others hold.
    roomy_.wait(lock, [&] { return stopped_ || k == writerAt_ || held_ + cost <= budget_; });
    if (stopped_) {
      states_[k] = State::Ready;
      ready_.notify_all();
      break;
    }
    held_ += cost;
    states_[k] = State::Working;
    FileWork& result = results_[k];
    // The memory of an output written before, kept: a fresh one would be
    // grown from nothing, with a copy at each step.
    if (!spare_.empty()) {
      spareBytes_ -= spare_.back().capacity();
      result.output = std::move(spare_.back());
      spare_.pop_back();
    }
    lock.unlock();
    result.left = false;
    work_(jobs_[k], worker, result);
    lock.lock();
    states_[k] = State::Ready;
    ready_.notify_all();
  }
  // Those jobs that no worker will begin any more are left to the writer.
  if (stopped_) {
    for (std::size_t k = next_; k < jobs_.size(); ++k) states_[k] = State::Ready;
    next_ = jobs_.size();
    ready_.notify_all();
  }
}

FileWork& FileJobs::take(std::size_t k) {
  std::unique_lock lock(mutex_);
  writerAt_ = k;
  roomy_.notify_all();
  ready_.wait(lock, [&] { return states_[k] == State::Ready; });
  return results_[k];
}

void FileJobs::done(std::size_t k) {
  FileWork spent = std::move(results_[k]);
  results_[k] = FileWork{};
  const std::lock_guard lock(mutex_);
  if (!spent.left) held_ -= costOf(jobs_[k]);
  if (spent.output.capacity() > 0 && spareBytes_ + spent.output.capacity() <= budget_ / 4) {
    spent.output.clear();
    spareBytes_ += spent.output.capacity();
    spare_.push_back(std::move(spent.output));
  }
  writerAt_ = k + 1;
  roomy_.notify_all();
  // spent goes after the lock is given up.
}

}  // namespace fileclerk
