// Windows-1252, the character set of the text in filing-cabinet files, to
// UTF-8.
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

/// Whether bytes are well-formed UTF-8: no overlong forms, no surrogates,
/// nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

}  // namespace fileclerk
