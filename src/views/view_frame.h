// Pieces that the report of every kind of file shares: the file and type
// lines under the opening rule, and the dump of the common header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cabinet/common.h"
#include "cabinet/types.h"

namespace fileclerk {

/// A blank line, "File       : '<path>'" and "Type       : <typeText>".
void printFileLines(const std::string& path, std::string_view typeText);

/// The first block of every full header dump: a blank line, the title
/// (which ends in "info:"), then File Header, the two dates, Presentation
/// Size, the 'Not read' bit and the four strings.
void printCommonHeaderBlock(const CommonHeader& header, std::string_view title);

/// "<label>%08lX = %lu": a 32-bit id as eight upper-case hexadecimal digits
/// and as a decimal, behind the margin.
void printHexAndDecimal(std::string_view label, std::uint32_t value);

/// "Section Name       = <name>, ID = <id>": the name whole, not cut to the
/// line length.
void printSectionLine(std::string_view sectionName, std::uint8_t sectionId);

}  // namespace fileclerk
