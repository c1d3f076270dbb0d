// The store of many short texts.
#include "export/text_store.h"

#include <algorithm>

namespace fileclerk {

namespace {

// A new block of the store holds this much (or the one text that is
// longer).
constexpr std::size_t kTextBlock = 1 << 20;

}  // namespace

std::uint32_t TextStore::add(std::string_view text) {
  if (blocks_.empty() || blocks_.back().bytes.size() + text.size() > blocks_.back().bytes.capacity()) {
    Block block;
    block.start = size_;
    block.bytes.reserve(std::max(kTextBlock, text.size()));
    blocks_.push_back(std::move(block));
  }
  const auto at = static_cast<std::uint32_t>(size_);
  blocks_.back().bytes.append(text);
  size_ += text.size();
  return at;
}

std::string_view TextStore::text(std::uint32_t at, std::size_t length) const {
  if (length == 0) return {};
  // The last block that starts at or before at.
  const auto block = std::upper_bound(blocks_.begin(), blocks_.end(), std::uint64_t{at},
                                      [](std::uint64_t where, const Block& b) { return where < b.start; });
  if (block == blocks_.begin()) return {};
  const Block& b = *(block - 1);
  return std::string_view(b.bytes).substr(static_cast<std::size_t>(at - b.start), length);
}

}  // namespace fileclerk
