// Buffered forward reading of input files and of bytes in memory.
#include "cabinet/input_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/platform.h"

namespace fileclerk {

namespace {
// A read call costs about as much as copying ten kilobytes, so one read of
// 64 KiB serves the headers of many short messages better than a read per
// header would; a skip past the end of the buffer (the thread map skips
// every text) still passes over the bytes without reading them.
constexpr std::size_t kBufferSize = 64 * 1024;

// The buffer of the last stream destroyed, for the next one: a run opens its
// files one after the other, and a fresh 64 KiB block per file made the
// allocator sort its free lists each time. One per thread, as each worker
// of a run opens its own files; it outlives every stream of its thread.
// Plain pointers, without destructors: releaseThreadStreams gives them back.
thread_local char* spareBuffer = nullptr;

// The file that holdOpenFile keeps for the next stream of this thread.
struct HeldFile {
  std::string path;
  int fd = -1;
};
thread_local HeldFile* heldFile = nullptr;
}  // namespace

void holdOpenFile(const std::string& path, int fd) {
  releaseHeldFile();
  if (heldFile == nullptr) heldFile = new HeldFile;
  heldFile->path = path;
  heldFile->fd = fd;
}

void releaseHeldFile() {
  if (heldFile == nullptr) return;
  if (heldFile->fd >= 0) platform::closeFile(heldFile->fd);
  heldFile->fd = -1;
}

void releaseThreadStreams() {
  releaseHeldFile();
  delete std::exchange(heldFile, nullptr);
  delete[] std::exchange(spareBuffer, nullptr);
}

int openRegularFile(const std::string& path) { return platform::openRegular(path); }

InputStream::~InputStream() {
  close();
  if (buffer_ && spareBuffer == nullptr) spareBuffer = buffer_.release();
}

bool InputStream::open(const std::string& path) {
  close();
  int fd = -1;
  if (heldFile != nullptr && heldFile->fd >= 0 && heldFile->path == path) {
    fd = std::exchange(heldFile->fd, -1);
  } else {
    fd = openRegularFile(path);
  }
  if (fd < 0) return false;
  fd_ = fd;
  // Left uninitialised: a view opens its file once, and clearing a buffer
  // that every read overwrites cost as much as the reading of a small file.
  if (!buffer_) {
    if (spareBuffer != nullptr)
      buffer_.reset(std::exchange(spareBuffer, nullptr));
    else
      buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
  }
  return true;
}

void InputStream::openMemory(std::string_view bytes) {
  close();
  memory_ = true;
  memoryBytes_ = bytes;
}

void InputStream::close() {
  if (fd_ >= 0) platform::closeFile(fd_);
  fd_ = -1;
  memory_ = false;
  memoryBytes_ = {};
  pos_ = 0;
  bufferStart_ = 0;
  bufferLength_ = 0;
  error_ = false;
  sizeKnown_ = false;
  size_ = 0;
}

std::uint64_t InputStream::size() {
  if (sizeKnown_) return size_;
  sizeKnown_ = true;
  if (memory_) {
    size_ = memoryBytes_.size();
  } else if (fd_ >= 0) {
    platform::FileInfo info;
    if (platform::statDescriptor(fd_, info)) size_ = info.size;
  }
  return size_;
}

bool InputStream::refill() {
  bufferStart_ = pos_;
  bufferLength_ = 0;
  const std::int64_t got = platform::readAt(fd_, buffer_.get(), kBufferSize, pos_);
  if (got < 0) {
    error_ = true;
    return false;
  }
  bufferLength_ = static_cast<std::size_t>(got);
  return got > 0;
}

std::size_t InputStream::readSlow(void* dst, std::size_t n) {
  char* out = static_cast<char*>(dst);
  if (memory_) {
    if (pos_ >= memoryBytes_.size()) return 0;
    std::size_t avail = memoryBytes_.size() - static_cast<std::size_t>(pos_);
    std::size_t take = std::min(n, avail);
    std::memcpy(out, memoryBytes_.data() + pos_, take);
    pos_ += take;
    return take;
  }
  if (fd_ < 0) return 0;
  std::size_t done = 0;
  while (done < n) {
    if (pos_ >= bufferStart_ && pos_ < bufferStart_ + bufferLength_) {
      std::size_t offset = static_cast<std::size_t>(pos_ - bufferStart_);
      std::size_t take = std::min(n - done, bufferLength_ - offset);
      std::memcpy(out + done, buffer_.get() + offset, take);
      done += take;
      pos_ += take;
      continue;
    }
    std::size_t want = n - done;
    if (want >= kBufferSize) {
      // A long read (a message text) goes straight to its destination.
      const std::int64_t got = platform::readAt(fd_, out + done, want, pos_);
      if (got < 0) {
        error_ = true;
        break;
      }
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
      pos_ += static_cast<std::uint64_t>(got);
      continue;
    }
    if (!refill()) break;
  }
  return done;
}

bool InputStream::skip(std::uint64_t n) {
  if (!isOpen()) return false;
  if (n > std::numeric_limits<std::uint64_t>::max() - pos_) return false;
  pos_ += n;
  return true;
}

}  // namespace fileclerk
