// Many short texts kept together: the names and subjects of a large run,
// which as a string each would take several times their bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fileclerk {

/// Texts kept one after the other, each whole in a block of its own: the
/// store grows by a block at a time, never by a copy of all it holds.
/// A text is known by where it starts, counted over all the texts.
class TextStore {
 public:
  /// Adds text; returns where it starts.
  std::uint32_t add(std::string_view text);
  std::string_view text(std::uint32_t at, std::size_t length) const;
  /// Where the next text added starts.
  std::uint64_t size() const { return size_; }

 private:
  struct Block {
    std::uint64_t start = 0;  ///< where its first text starts
    std::string bytes;
  };
  std::vector<Block> blocks_;
  std::uint64_t size_ = 0;
};

}  // namespace fileclerk
