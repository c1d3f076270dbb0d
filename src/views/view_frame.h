// Pieces that the report of every kind of file shares: the file and type
// lines under the opening rule, and the dump of the common header.
#pragma once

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

}  // namespace fileclerk
