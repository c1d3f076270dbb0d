// The wide byte scan of the passes over message texts: a block of 32 bytes
// is classified at once against a small set of byte values (and, where asked,
// every byte from 0x80 up), giving a bit for each byte of the block that
// belongs to the class. This header is the one place that knows the
// processor's vector instructions; without them the same masks are made a
// byte at a time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define FILECLERK_SCAN_SSE2 1
#endif

namespace fileclerk {

/// The bytes classified at once.
inline constexpr std::size_t kScanBlock = 32;

/// A class of bytes: the byte values Bytes, and with High every byte from
/// 0x80 up. block() gives bit i set when p[i] belongs to the class.
template <bool High, char... Bytes>
struct ByteClass {
  static_assert(High || sizeof...(Bytes) > 0, "a class needs bytes");

  /// The mask of the 32 bytes at p, a byte at a time.
  static std::uint32_t blockScalar(const char* p) {
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < kScanBlock; ++i) {
      const char b = p[i];
      const bool in = (High && static_cast<unsigned char>(b) >= 0x80) || ((b == Bytes) || ...);
      mask |= static_cast<std::uint32_t>(in) << i;
    }
    return mask;
  }

  /// The mask of the 32 bytes at p (no alignment needed).
  static std::uint32_t block(const char* p) {
#if FILECLERK_SCAN_SSE2
    const auto half = [](const char* q) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      __m128i hit = High ? v : _mm_setzero_si128();
      ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(Bytes)))), ...);
      // The high bit of each byte: set for a byte of the class (all its
      // bits are set) and, with High, for every byte from 0x80 up.
      return static_cast<std::uint32_t>(_mm_movemask_epi8(hit));
    };
    return half(p) | half(p + 16) << 16;
#else
    return blockScalar(p);
#endif
  }

  /// The mask of the n bytes at p (n < 32); no byte past them is read.
  static std::uint32_t partial(const char* p, std::size_t n) {
    char padded[kScanBlock] = {};
    std::memcpy(padded, p, n);
    return block(padded) & ((std::uint32_t{1} << n) - 1);
  }
};

/// Finds the bytes of a class in a text, forward from positions that never
/// go back far. The position found is kept until the search passes it, and
/// so is the mask of the block last classified, so that each byte of the text
/// is classified about once whatever the number of searches, and positions
/// found close together cost one classification of their block. A pass that
/// writes only behind its read position may use it on the text it edits:
/// what is kept is about bytes at or after the read position, which still
/// hold what they held when they were classified.
template <typename Class>
class ByteScan {
 public:
  ByteScan(const char* data, std::size_t size) : data_(data), size_(size) {}

  /// The position of the first byte of the class at or after from; the size
  /// when there is none.
  std::size_t from(std::size_t from) {
    if (from >= size_) return size_;
    // No byte of the class stands in [clearFrom_, found_).
    if (clearFrom_ <= from && from <= found_) return found_;
    if (from < base_ || from >= base_ + kScanBlock) load(from);
    std::uint32_t mask = mask_ & (~std::uint32_t{0} << (from - base_));
    while (mask == 0) {
      if (size_ - base_ <= kScanBlock) return keep(from, size_);
      load(base_ + kScanBlock);
      mask = mask_;
    }
    return keep(from, base_ + static_cast<std::size_t>(std::countr_zero(mask)));
  }

 private:
  void load(std::size_t at) {
    base_ = at;
    const std::size_t left = size_ - at;
    mask_ = left >= kScanBlock ? Class::block(data_ + at) : Class::partial(data_ + at, left);
  }

  std::size_t keep(std::size_t from, std::size_t found) {
    clearFrom_ = from;
    found_ = found;
    return found;
  }

  const char* data_;
  std::size_t size_;
  std::size_t base_ = static_cast<std::size_t>(-1) / 2;  // no block kept yet
  std::uint32_t mask_ = 0;
  std::size_t clearFrom_ = 1;  // nothing found yet
  std::size_t found_ = 0;
};

/// The last position in data[from, to) holding a byte of the class; to when
/// there is none. Looks at the bytes a block at a time from the back.
template <typename Class>
std::size_t findLast(const char* data, std::size_t from, std::size_t to) {
  std::size_t end = to;
  while (end - from >= kScanBlock) {
    if (const std::uint32_t mask = Class::block(data + end - kScanBlock); mask != 0)
      return end - 1 - static_cast<std::size_t>(std::countl_zero(mask));
    end -= kScanBlock;
  }
  if (end == from) return to;
  const std::uint32_t mask = Class::partial(data + from, end - from);
  return mask != 0 ? from + 31 - static_cast<std::size_t>(std::countl_zero(mask)) : to;
}

/// The length of the run of bytes below 0x80 at the start of p[0, n).
inline std::size_t asciiRun(const char* p, std::size_t n) {
  using High = ByteClass<true>;
  std::size_t i = 0;
  for (; n - i >= kScanBlock; i += kScanBlock) {
    if (const std::uint32_t mask = High::block(p + i); mask != 0)
      return i + static_cast<std::size_t>(std::countr_zero(mask));
  }
  while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
  return i;
}

}  // namespace fileclerk
