// A forward-reading input stream over a file opened read-only, or over bytes
// in memory. The readers of every record read through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace fileclerk {

/// Opens the file at path for reading so that nothing can block: without
/// waiting (a pipe or a device may have taken the place of a file since it
/// was found), and kept only when it is a regular file. The descriptor, or
/// -1 when the file cannot be opened or is no regular file (errno says why:
/// EINVAL for a name that is there but no regular file). A path too long
/// for the system is opened one folder at a time.
int openRegularFile(const std::string& path);

/// Keeps fd, opened by openRegularFile for the file at path, for the next
/// InputStream::open of the same path on this thread, which then reads
/// through it instead of opening the file again: the detection of a file's
/// kind and the view that reads it share one open. The stream takes it as
/// it is (at any position; it reads with pread). A descriptor kept before
/// and not taken is closed; one thread keeps at most one.
void holdOpenFile(const std::string& path, int fd);
/// Closes the descriptor that holdOpenFile keeps on this thread, if any.
void releaseHeldFile();
/// Gives back what the streams of this thread keep from one file to the
/// next (the spare buffer, a held descriptor). A thread that opened streams
/// calls it before it ends: these are kept in plain thread-local pointers,
/// with no destructor to run at the thread's exit, as the thread library of
/// the Windows build runs such destructors unsafely.
void releaseThreadStreams();

/// Reads a filing-cabinet file from its start to its end. Reads deliver what
/// the file still holds; a move forward past the end succeeds (as a seek on a
/// file does), so the next read then finds nothing. The stream is only ever
/// opened for reading: nothing is written to an input file.
class InputStream {
 public:
  InputStream() = default;
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;
  ~InputStream();

  /// Opens the file at path for reading. False when it cannot be opened.
  bool open(const std::string& path);
  /// Reads from bytes, which must outlive the stream.
  void openMemory(std::string_view bytes);
  void close();
  bool isOpen() const { return fd_ >= 0 || memory_; }

  /// Reads up to n bytes into dst and returns how many arrived: fewer than n
  /// at the end of the file or on a read error.
  std::size_t read(void* dst, std::size_t n) {
    // The fields of a record are a few bytes each and as a rule in the
    // buffer already: those are copied here, without a call.
    const std::uint64_t offset = pos_ - bufferStart_;
    if (pos_ >= bufferStart_ && offset <= bufferLength_ && n <= bufferLength_ - offset) {
      if (n > 0) std::memcpy(dst, buffer_.get() + offset, n);
      pos_ += n;
      return n;
    }
    return readSlow(dst, n);
  }
  /// Moves forward by n bytes from the current position. Fails only when the
  /// position would overflow.
  bool skip(std::uint64_t n);
  /// The current position, counted from the start of the file.
  std::uint64_t position() const { return pos_; }
  /// True once a read has failed with an error (not merely at the end).
  bool error() const { return error_; }
  /// The length of the file, learned once when first asked (0 when it
  /// cannot be learned). Only the checks of a file's integrity ask for it.
  std::uint64_t size();

 private:
  std::size_t readSlow(void* dst, std::size_t n);
  bool refill();

  int fd_ = -1;
  bool memory_ = false;
  std::string_view memoryBytes_;
  std::uint64_t pos_ = 0;       // logical position of the next byte
  std::unique_ptr<char[]> buffer_;  // bytes [bufferStart_, bufferStart_ + bufferLength_)
  std::uint64_t bufferStart_ = 0;
  std::size_t bufferLength_ = 0;
  bool error_ = false;
  bool sizeKnown_ = false;
  std::uint64_t size_ = 0;
};

}  // namespace fileclerk
