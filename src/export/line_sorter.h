// Lines kept in sorted runs in a scratch file and read back merged, so that
// a list of a hundred thousand lines is sorted in the memory of a few of
// them: the archive's manifest of what a run wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fileclerk {

/// Lines, each ending with "\n", sorted by their keys (a line up to its
/// first space), byte by byte; of the lines of one key, only the one added
/// last counts. Lines wait in a buffer of runBytes; a full buffer is sorted
/// and written to the end of a scratch file as a run.
class LineSorter {
 public:
  /// An unnamed scratch file, open to read and write; -1 when none can be
  /// had (errno set).
  using Scratch = std::function<int()>;
  static constexpr std::size_t kRunBytes = 1 << 20;
  explicit LineSorter(Scratch scratch, std::size_t runBytes = kRunBytes);
  ~LineSorter();
  LineSorter(const LineSorter&) = delete;
  LineSorter& operator=(const LineSorter&) = delete;

  /// False when the scratch file cannot be had or written (error() then
  /// tells why); every later call then fails too.
  bool add(std::string_view line);
  /// Hands each key and the last line added with it to take, in the order
  /// of the keys. More lines may be added after. False when the scratch
  /// file cannot be written or read back.
  using Take = std::function<void(std::string_view key, std::string_view line)>;
  bool forEach(const Take& take);
  bool empty() const { return runs_.empty() && starts_.empty(); }
  int error() const { return error_; }

 private:
  struct Run {
    std::uint64_t at = 0;
    std::uint64_t size = 0;
  };
  bool spill();
  bool fail(int error);

  Scratch scratch_;
  std::size_t runBytes_;
  int fd_ = -1;
  std::uint64_t fileSize_ = 0;
  std::vector<Run> runs_;
  std::string buffer_;  ///< the lines added since the last run
  std::vector<std::uint32_t> starts_;  ///< of each line in buffer_
  bool failed_ = false;
  int error_ = 0;
};

/// The key of a line: up to its first space (or its end).
std::string_view lineKey(std::string_view line);

}  // namespace fileclerk
