// Windows-1252, the character set of the text in filing-cabinet files, to
// UTF-8; and the one check of well-formed UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fileclerk {

/// The UTF-8 form of one Windows-1252 byte from 0x80 up: 2 or 3 bytes. The
/// five bytes that Windows-1252 leaves open become the control characters of
/// the same number.
struct Utf8Form {
  std::uint8_t size;
  std::array<char, 3> bytes;
};

/// The UTF-8 forms of the bytes 0x80 to 0xFF, at b - 0x80.
extern const std::array<Utf8Form, 128> CP1252_UTF8;

/// The UTF-8 form of Windows-1252 bytes.
std::string cp1252ToUtf8(std::string_view bytes);

/// Replaces out with the UTF-8 form of Windows-1252 bytes, reusing its
/// storage; runs of ASCII are copied whole.
void cp1252ToUtf8(std::string_view bytes, std::string& out);

/// Writes the UTF-8 form of the n Windows-1252 bytes at in to dst, which has
/// room for 3 * n bytes (it may be written past the form's end, within that
/// room), and returns the length of the form.
std::size_t cp1252ToUtf8(const char* in, std::size_t n, char* dst);

/// The length of the well-formed UTF-8 sequence that starts at bytes[at]: 1
/// for an ASCII byte, 2 to 4 for the lead byte of a whole sequence, and 0
/// where none starts (a continuation byte, an overlong form, a surrogate,
/// a code point above U+10FFFF, or a sequence cut short by the end).
inline std::size_t utf8SequenceLength(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[at + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (bytes.size() - at < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
  return length;
}

/// Whether bytes are well-formed UTF-8 (a sequence starts at every byte that
/// follows one).
bool isValidUtf8(std::string_view bytes);

}  // namespace fileclerk
