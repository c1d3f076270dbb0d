// A forward search for one byte value that looks at each byte once, for the
// passes over message texts.
#pragma once

#include <cstddef>
#include <cstring>

namespace fileclerk {

// Finds one byte value in a text, forward from positions that never go
// back. The position found is kept until the search passes it, so that each
// byte of the text is looked at once by memchr whatever the number of
// searches. A pass that writes only at or behind its read position may use it
// on the text it edits: a kept position still holds the byte it held when it
// was found.
class ByteFinder {
 public:
  ByteFinder(const char* data, std::size_t size, char byte)
      : data_(data), size_(size), byte_(byte) {}

  /// The position of the first such byte at or after from; the size when
  /// there is none.
  std::size_t from(std::size_t from) {
    if (!searched_ || (next_ < from && next_ != size_)) {
      searched_ = true;
      const void* hit = from < size_ ? std::memchr(data_ + from, byte_, size_ - from) : nullptr;
      next_ = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - data_) : size_;
    }
    return next_;
  }

 private:
  const char* data_;
  std::size_t size_;
  char byte_;
  std::size_t next_ = 0;
  bool searched_ = false;
};

}  // namespace fileclerk
