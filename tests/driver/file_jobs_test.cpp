// The workers of a run hand their results to the writer in the order of the
// files, hold no more than the budget ahead of it, leave the files too large
// for their share to the writer, and stop when told, with nothing lost.
#include "driver/file_jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fileclerk {
namespace {

constexpr std::uint64_t kBudget = 1 << 20;  // a share of 256 KB for four workers

struct Jobs {
  std::vector<std::string> paths;
  std::vector<FileJob> jobs;
  explicit Jobs(const std::vector<std::uint64_t>& sizes) {
    paths.reserve(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) paths.push_back(std::to_string(i));
    for (std::size_t i = 0; i < sizes.size(); ++i) jobs.push_back({sizes[i], static_cast<std::uint32_t>(i), false});
  }
};

// Each job's output is its name, padded to its size; the work takes a
// while of its own, so that the workers overtake one another.
FileJobs::Work padded(std::atomic<std::uint64_t>& outstanding, std::atomic<std::uint64_t>& most,
                      std::atomic<int>& begun) {
  return [&](const FileJob& job, std::size_t, FileWork& work) {
    const std::string path = std::to_string(job.file);
    ++begun;
    thread_local std::minstd_rand random(42);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
    work.output = path;
    work.output.resize(job.size, '.');
    const std::uint64_t now = outstanding += job.size;
    std::uint64_t seen = most;
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
  };
}

TEST(FileJobs, ResultsInOrderWithinTheBudgetAndLargeFilesLeft) {
  std::vector<std::uint64_t> sizes;
  std::minstd_rand random(7);
  for (int i = 0; i < 3000; ++i) {
    // Now and then one larger than a share; files of no bytes too.
    sizes.push_back(i % 97 == 5 ? 300000 : random() % 200000 * (i % 13 != 0));
  }
  const Jobs jobs(sizes);
  std::atomic<std::uint64_t> outstanding = 0, most = 0;
  std::atomic<int> begun = 0;
  FileJobs pool(jobs.jobs, 4, padded(outstanding, most, begun), kBudget);
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    FileWork& work = pool.take(k);
    const bool large = sizes[k] * 5 / 4 > kBudget / 4;
    ASSERT_EQ(work.left, large) << k;
    if (!large) {
      ASSERT_EQ(work.output.substr(0, std::min(work.output.size(), jobs.paths[k].size())),
                jobs.paths[k].substr(0, std::min<std::size_t>(sizes[k], jobs.paths[k].size())))
          << k;
      ASSERT_EQ(work.output.size(), sizes[k]) << k;
      outstanding -= sizes[k];
    }
    pool.done(k);
  }
  EXPECT_EQ(begun, static_cast<int>(std::count_if(sizes.begin(), sizes.end(), [](auto s) {
              return s * 5 / 4 <= kBudget / 4;
            })));
  // Ahead of the writer: the budget, and the one file it waits for beyond.
  EXPECT_LE(most, kBudget + kBudget / 4);
}

TEST(FileJobs, AStopLeavesTheRestToTheWriterAndWaitsForNoOne) {
  const Jobs jobs(std::vector<std::uint64_t>(2000, 50000));
  std::atomic<std::uint64_t> outstanding = 0, most = 0;
  std::atomic<int> begun = 0;
  FileJobs pool(jobs.jobs, 4, padded(outstanding, most, begun), kBudget);
  for (std::size_t k = 0; k < 10; ++k) {
    ASSERT_FALSE(pool.take(k).left);
    pool.done(k);
  }
  pool.stop();
  // Every job after the stop is either done whole or the writer's: none is
  // half done, and taking them all does not hang.
  int done = 0;
  for (std::size_t k = 10; k < jobs.jobs.size(); ++k) {
    FileWork& work = pool.take(k);
    if (!work.left) {
      EXPECT_EQ(work.output.size(), 50000u) << k;
      EXPECT_EQ(work.output.substr(0, jobs.paths[k].size()), jobs.paths[k]) << k;
      ++done;
    }
    pool.done(k);
  }
  // The budget holds about 16 of them: the workers stopped long before the
  // end.
  EXPECT_LT(begun, 100);
  EXPECT_LE(done + 10, begun);
}

// Small files hold little of the budget: what bounds the results waiting
// for a slow writer is their number, a few for each worker, so that a run
// of many small files takes no more memory than one of a few.
TEST(FileJobs, ResultsOfSmallFilesWaitAFewPerWorker) {
  const Jobs jobs(std::vector<std::uint64_t>(3000, 100));
  std::atomic<std::uint64_t> outstanding = 0, most = 0;
  std::atomic<int> begun = 0;
  constexpr std::size_t kWorkers = 4;
  FileJobs pool(jobs.jobs, kWorkers, padded(outstanding, most, begun), kBudget);
  int mostAhead = 0;
  for (std::size_t k = 0; k < jobs.jobs.size(); ++k) {
    FileWork& work = pool.take(k);
    ASSERT_FALSE(work.left) << k;
    ASSERT_EQ(work.output.size(), 100u) << k;
    outstanding -= 100;
    // Time for the workers to run as far ahead as they may.
    if (k % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    mostAhead = std::max(mostAhead, begun - static_cast<int>(k));
    pool.done(k);
  }
  EXPECT_GT(mostAhead, static_cast<int>(kWorkers));  // they did run ahead
  EXPECT_LE(mostAhead, static_cast<int>(16 * kWorkers));
}

}  // namespace
}  // namespace fileclerk
