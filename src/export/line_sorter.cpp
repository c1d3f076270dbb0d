// Sorting lines through a scratch file: runs sorted in memory, merged as
// they are read back.
#include "export/line_sorter.h"

#include <algorithm>
#include <cerrno>
#include <queue>
#include <utility>

#include "platform/platform.h"

namespace fileclerk {

namespace {

// What a run is read back with and written with, a block at a time.
constexpr std::size_t kReadBlock = 32 << 10;
constexpr std::size_t kWriteBlock = 64 << 10;

}  // namespace

std::string_view lineKey(std::string_view line) {
  const std::size_t end = line.find_first_of(" \n");
  return line.substr(0, end);
}

LineSorter::LineSorter(Scratch scratch, std::size_t runBytes)
    : scratch_(std::move(scratch)), runBytes_(std::max<std::size_t>(runBytes, 1)) {}

LineSorter::~LineSorter() {
  if (fd_ >= 0) platform::closeFile(fd_);
}

bool LineSorter::fail(int error) {
  failed_ = true;
  if (error_ == 0) error_ = error != 0 ? error : EIO;
  return false;
}

bool LineSorter::add(std::string_view line) {
  if (failed_) return false;
  if (!buffer_.empty() && buffer_.size() + line.size() > runBytes_ && !spill()) return false;
  // Room for a whole run at once: grown by doubling, the buffer would
  // take up to twice as much.
  if (buffer_.capacity() < runBytes_) buffer_.reserve(runBytes_);
  starts_.push_back(static_cast<std::uint32_t>(buffer_.size()));
  buffer_.append(line);
  return true;
}

bool LineSorter::spill() {
  if (starts_.empty()) return true;
  if (fd_ < 0) {
    fd_ = scratch_();
    if (fd_ < 0) return fail(errno);
  }
  const std::string_view all = buffer_;
  auto lineAt = [&](std::size_t i) {
    const std::size_t begin = starts_[i];
    const std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] : all.size();
    return all.substr(begin, end - begin);
  };
  std::vector<std::uint32_t> order(starts_.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  // By key, the last line of a key first; then each key once.
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const std::string_view x = lineKey(lineAt(a));
    const std::string_view y = lineKey(lineAt(b));
    return x != y ? x < y : a > b;
  });
  // Written a block at a time.
  std::string block;
  block.reserve(kWriteBlock);
  std::uint64_t at = fileSize_;
  const auto write = [&] {
    std::string_view rest = block;
    while (!rest.empty()) {
      const std::int64_t n = platform::writeAt(fd_, rest.data(), rest.size(), at);
      if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
      rest.remove_prefix(static_cast<std::size_t>(n));
      at += static_cast<std::uint64_t>(n);
    }
    block.clear();
    return true;
  };
  std::string_view last;
  bool first = true;
  for (const std::uint32_t i : order) {
    const std::string_view line = lineAt(i);
    const std::string_view key = lineKey(line);
    if (!first && key == last) continue;
    first = false;
    last = key;
    if (block.size() + line.size() > kWriteBlock && !write()) return false;
    block.append(line);
  }
  if (!write()) return false;
  runs_.push_back(Run{fileSize_, at - fileSize_});
  fileSize_ = at;
  buffer_.clear();
  starts_.clear();
  return true;
}

namespace {

// A run read back a block at a time, a line after the other.
class RunReader {
 public:
  RunReader(int fd, std::uint64_t at, std::uint64_t size) : fd_(fd), at_(at), end_(at + size) {}
  /// The next line, or false at the end or on a failure (failed() then).
  bool next() {
    block_.erase(0, used_);
    used_ = 0;
    for (;;) {
      const std::size_t end = block_.find('\n');
      if (end != std::string::npos) {
        line_ = std::string_view(block_).substr(0, end + 1);
        used_ = end + 1;
        return true;
      }
      if (at_ == end_) {
        failed_ = failed_ || !block_.empty();  // a run ends with a whole line
        return false;
      }
      const std::size_t have = block_.size();
      const auto more = static_cast<std::size_t>(std::min<std::uint64_t>(kReadBlock, end_ - at_));
      block_.resize(have + more);
      if (platform::readAt(fd_, block_.data() + have, more, at_) != static_cast<std::int64_t>(more)) {
        failed_ = true;
        return false;
      }
      at_ += more;
    }
  }
  std::string_view line() const { return line_; }
  bool failed() const { return failed_; }

 private:
  int fd_;
  std::uint64_t at_;
  std::uint64_t end_;
  std::string block_;
  std::size_t used_ = 0;
  std::string_view line_;
  bool failed_ = false;
};

}  // namespace

bool LineSorter::forEach(const Take& take) {
  if (failed_ || !spill()) return false;
  std::vector<RunReader> readers;
  readers.reserve(runs_.size());
  for (const Run& run : runs_) readers.emplace_back(fd_, run.at, run.size);
  // The runs by their next key; of equal keys, the later run (whose lines
  // were added later) first.
  auto later = [&](std::size_t a, std::size_t b) {
    const std::string_view x = lineKey(readers[a].line());
    const std::string_view y = lineKey(readers[b].line());
    return x != y ? x > y : a < b;
  };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> next(later);
  for (std::size_t r = 0; r < readers.size(); ++r) {
    if (readers[r].next())
      next.push(r);
    else if (readers[r].failed())
      return fail(EIO);
  }
  std::string key;
  while (!next.empty()) {
    const std::size_t r = next.top();
    next.pop();
    key.assign(lineKey(readers[r].line()));
    take(key, readers[r].line());
    // The same key in earlier runs: older lines, passed over.
    for (std::size_t s = r;;) {
      if (readers[s].next())
        next.push(s);
      else if (readers[s].failed())
        return fail(EIO);
      if (next.empty() || lineKey(readers[next.top()].line()) != key) break;
      s = next.top();
      next.pop();
    }
  }
  return true;
}

}  // namespace fileclerk
