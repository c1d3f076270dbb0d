// File names in outputs that are read a line at a time (the check lines,
// their findings, the status lines): a name may hold any byte but "/" and
// NUL, and a line end or an escape sequence in it would make one file look
// like two, or rewrite the line on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace fileclerk {

/// Appends name with its control characters written as escapes: "\n", "\r",
/// "\t", and "\xHH" (two lower-case hex digits) for the other bytes below
/// 0x20 and DEL, and for each byte of a C1 control in UTF-8 (0xC2 0x80 to
/// 0xC2 0x9F). Every other byte, "\" included, is written as it is, so a
/// name without control characters is unchanged.
void appendLineName(std::string& out, std::string_view name);

/// name as appendLineName writes it.
std::string lineName(std::string_view name);

/// Whether appendLineName would change name.
bool needsLineEscape(std::string_view name);

}  // namespace fileclerk
