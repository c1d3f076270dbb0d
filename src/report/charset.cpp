// The Windows-1252 to UTF-8 conversion.
#include "report/charset.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "report/byte_scan.h"

namespace fileclerk {

namespace {

// Windows-1252 characters 0x80 to 0x9F; 0xA0 to 0xFF are those of Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr Utf8Form utf8FormOf(unsigned char b) {
  const char16_t cp = b < 0xA0 ? kCp1252High[b - 0x80u] : static_cast<char16_t>(b);
  if (cp < 0x800) {
    return {2, {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0}};
  }
  return {3,
          {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
           static_cast<char>(0x80 | (cp & 0x3F))}};
}

constexpr std::array<Utf8Form, 128> makeUtf8Forms() {
  std::array<Utf8Form, 128> forms{};
  for (unsigned b = 0x80; b <= 0xFF; ++b) forms[b - 0x80] = utf8FormOf(static_cast<unsigned char>(b));
  return forms;
}

// The same forms for the wide loop: the bytes as one 32-bit store (the
// fourth byte is stored over by what follows the form) and the length.
struct PackedForm {
  std::uint32_t bytes;
  std::uint32_t size;
};

constexpr std::array<PackedForm, 128> makePackedForms() {
  std::array<PackedForm, 128> packed{};
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    const Utf8Form form = utf8FormOf(static_cast<unsigned char>(b));
    const std::array<char, 4> bytes{form.bytes[0], form.bytes[1], form.bytes[2], 0};
    packed[b - 0x80] = {std::bit_cast<std::uint32_t>(bytes), form.size};
  }
  return packed;
}

constexpr std::array<PackedForm, 128> kPackedForms = makePackedForms();

}  // namespace

const std::array<Utf8Form, 128> CP1252_UTF8 = makeUtf8Forms();

std::string cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  cp1252ToUtf8(bytes, out);
  return out;
}

void cp1252ToUtf8(std::string_view bytes, std::string& out) {
  // Room for the longest form (3 bytes a character) first, cut to the
  // length written at the end.
  out.resize(bytes.size() * 3);
  out.resize(cp1252ToUtf8(bytes.data(), bytes.size(), out.data()));
}

std::size_t cp1252ToUtf8(const char* in, std::size_t n, char* dst) {
  using High = ByteClass<true>;
  char* const start = dst;
  const char* const end = in + n;
  // While two blocks are left, a block is classified once and stored whole;
  // each high byte in it is stored as its form and the rest of the block,
  // read from the text (the next block is there to be read), again behind
  // it (over the fourth byte of a form's store, too). What is stored past
  // the block is stored again by the next one. The
  // stores stay within the room: a block grows at most threefold, and one
  // block's length past it is covered by the room of the block after it.
  while (end - in >= static_cast<std::ptrdiff_t>(2 * kScanBlock)) {
    std::uint32_t high = High::block(in);
    std::memcpy(dst, in, kScanBlock);
    while (high != 0) {
      const auto k = static_cast<std::size_t>(std::countr_zero(high));
      high &= high - 1;
      const PackedForm& form = kPackedForms[static_cast<unsigned char>(in[k]) - 0x80u];
      std::memcpy(dst + k, &form.bytes, sizeof form.bytes);
      dst += form.size - 1;
      std::memcpy(dst + k + 1, in + k + 1, kScanBlock);
    }
    in += kScanBlock;
    dst += kScanBlock;
  }
  // The rest: ASCII in runs, a high byte at a time.
  while (in != end) {
    const std::size_t run = asciiRun(in, static_cast<std::size_t>(end - in));
    std::memcpy(dst, in, run);
    in += run;
    dst += run;
    if (in == end) break;
    const Utf8Form& form = CP1252_UTF8[static_cast<unsigned char>(*in) - 0x80u];
    std::memcpy(dst, form.bytes.data(), form.bytes.size());
    dst += form.size;
    ++in;
  }
  return static_cast<std::size_t>(dst - start);
}

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = utf8SequenceLength(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace fileclerk
