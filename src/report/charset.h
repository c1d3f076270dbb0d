// Windows-1252, the character set of the text in filing-cabinet files, to
// UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fileclerk {

/// Writes the UTF-8 form of the Windows-1252 byte b (0x80 or above) to out,
/// which has room for 3 bytes, and returns its length. The five bytes that
/// Windows-1252 leaves open become the control characters of the same number.
std::size_t encodeCp1252(unsigned char b, char* out);

/// The UTF-8 form of Windows-1252 bytes.
std::string cp1252ToUtf8(std::string_view bytes);

}  // namespace fileclerk
