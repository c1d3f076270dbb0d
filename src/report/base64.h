// Base64, the encoding of bytes as letters, digits, '+' and '/' that the
// mailbox's encoded words and the JSON Lines' byte paths use.
#pragma once

#include <string>
#include <string_view>

namespace fileclerk {

/// Appends the base64 form of bytes to out: four characters for every three
/// bytes, the last group padded with '=' to four.
void appendBase64(std::string& out, std::string_view bytes);

}  // namespace fileclerk
